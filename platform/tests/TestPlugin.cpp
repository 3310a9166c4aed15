// A library that the platform tests load by name.
extern "C" int TestPluginAnswer() { return 42; }
