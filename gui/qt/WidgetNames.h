// The control ids that name the widgets the windows build and the tests reach. A widget's object
// name is "id" + its control id (kgui::ControlName); each dialog numbers its own controls, so an
// id repeats across dialogs and every dialog has a namespace of its own here.
#pragma once

namespace kgui::names {

// Every settings dialog's closing row: the confirming button and the one that rejects.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

namespace main_window {
inline constexpr int kProject = 1003;  // the loaded project's name and description
inline constexpr int kLoad = 1029;
inline constexpr int kSave = 1030;
inline constexpr int kProjectFile = 1028;  // the program's settings
inline constexpr int kDut = 1005;          // the terminal's configuration
inline constexpr int kDevices = 1006;
inline constexpr int kStart = kOk;
inline constexpr int kPause = 1056;
inline constexpr int kStop = 1057;
inline constexpr int kChannelACheck = 1031;  // the run's passes: check boxes, both may be on
inline constexpr int kChannelBCheck = 1032;
inline constexpr int kModeAll = 1033;
inline constexpr int kModeAfter = 1009;
inline constexpr int kModeSelected = 1010;
inline constexpr int kStateIcon = 1141;
inline constexpr int kDate = 1156;
inline constexpr int kClock = 1161;
inline constexpr int kElapsed = 1202;
inline constexpr int kProgress = 1178;
inline constexpr int kPrint = 1039;
inline constexpr int kPreview = 1158;
inline constexpr int kHelp = 57670;
inline constexpr int kExit = kCancel;
inline constexpr int kEvents = 1047;
inline constexpr int kAbout = 16;  // the action of the window's own menu
inline constexpr int kTree = 112;
inline constexpr int kTreeMenu = 185;
}  // namespace main_window

namespace devices {
inline constexpr int kList = 1046;
inline constexpr int kProperties = 1004;
inline constexpr int kRefresh = 1037;
inline constexpr int kActivate = 1036;
inline constexpr int kReset = 1112;
inline constexpr int kExit = kOk;
}  // namespace devices

namespace device_properties {
inline constexpr int kText = 1163;
inline constexpr int kLibraries = 1065;
}  // namespace device_properties

namespace program_setup {
inline constexpr int kFolder = 1070;
inline constexpr int kChosen = 1142;    // load the chosen project
inline constexpr int kSelected = 1045;  // its file
inline constexpr int kBrowse = 1112;
inline constexpr int kByDefault = 1009;  // load the default project
inline constexpr int kDefault = 1143;    // its file
}  // namespace program_setup

namespace about {
inline constexpr int kBuild = 1066;
inline constexpr int kSite = 1162;
inline constexpr int kClose = kOk;
}  // namespace about

namespace input {
inline constexpr int kTest = 1119;
inline constexpr int kPrompt = 1071;
inline constexpr int kValue = 1070;
inline constexpr int kConfirm = kOk;
inline constexpr int kExclude = 1203;
inline constexpr int kCancelTest = kCancel;
}  // namespace input

namespace failure_project {
inline constexpr int kReason = 1201;
inline constexpr int kPrint = 1200;
inline constexpr int kDemo = kOk;
inline constexpr int kCancel = names::kCancel;
}  // namespace failure_project

namespace prj_param {
inline constexpr int kName = 1140;
inline constexpr int kDescription = 1071;
inline constexpr int kCreated = 1055;
inline constexpr int kModified = 1056;
}  // namespace prj_param

namespace dut_params {
inline constexpr int kName = 1115;
inline constexpr int kMaker = 1071;
inline constexpr int kChip = 1072;
inline constexpr int kTransceiver = 1074;
inline constexpr int kPerson = 1118;
inline constexpr int kAddPerson = 1116;
inline constexpr int kRemovePerson = 1117;
inline constexpr int kPeople = 1012;
}  // namespace dut_params

namespace rt_setup {
inline constexpr int kPages = 1064;  // the tabs
}  // namespace rt_setup

namespace main_page {
inline constexpr int kAddress = 1013;
inline constexpr int kTransformer = 1008;
inline constexpr int kDirect = 1009;
inline constexpr int kIllegalCheck = 1072;
inline constexpr int kBroadcast = 1007;
inline constexpr int kBroadcastValid = 1154;
inline constexpr int kWrapAround = 1014;
inline constexpr int kWrapReceive = 1015;
inline constexpr int kWrapTransmit = 1032;
inline constexpr int kMessageError = 1017;
inline constexpr int kServiceRequest = 1019;
inline constexpr int kBroadcastReceived = 1020;
inline constexpr int kBusy = 1021;
inline constexpr int kSubsystemFault = 1022;
inline constexpr int kBusControl = 1023;
inline constexpr int kTerminalFault = 1024;
inline constexpr int kSelfTest = 1199;
inline constexpr int kRtRtAddress = 1016;
inline constexpr int kRtRtTransmit = 1033;
inline constexpr int kRtRtReceive = 1034;
inline constexpr int kDataWords = 1068;
inline constexpr int kEditUnit = 1112;
inline constexpr int kDescription = 1012;
}  // namespace main_page

namespace mode_codes {
inline constexpr int kNonBroadcast = 1159;
inline constexpr int kBroadcast = 1009;
inline constexpr int kList = 1157;
}  // namespace mode_codes

namespace subaddresses {
inline constexpr int kList = 1012;
inline constexpr int kAllSubaddresses = 1112;
}  // namespace subaddresses

namespace data_set {
inline constexpr int kStart = 1073;
inline constexpr int kStep = 1074;
inline constexpr int kAscending = 1063;
inline constexpr int kDescending = 1018;
inline constexpr int kRandom = 1019;
inline constexpr int kOne = 1064;
}  // namespace data_set

namespace select_sa {
inline constexpr int kLabel = 1070;
inline constexpr int kSetAll = 1138;
inline constexpr int kClearAll = 1113;
}  // namespace select_sa

namespace global_sa {
inline constexpr int kSetAll = 1180;
inline constexpr int kClearAll = 1179;
}  // namespace global_sa

namespace debug {
inline constexpr int kTestName = 1174;
inline constexpr int kChannelARadio = 1177;  // the debugged test's channel, shown only
inline constexpr int kChannelBRadio = 1178;
inline constexpr int kStateIcon = 1173;
inline constexpr int kCommands = 1012;
inline constexpr int kDetails = 1170;
inline constexpr int kVariables = 1164;
inline constexpr int kConsole = 1165;
inline constexpr int kRun = 1112;
inline constexpr int kStep = 1113;
inline constexpr int kBreakpoint = 1114;
inline constexpr int kStop = 1057;
inline constexpr int kResults = 1167;
inline constexpr int kHex = 1076;
inline constexpr int kProcessor = 1168;
inline constexpr int kProperties = 1169;
inline constexpr int kExit = kOk;
}  // namespace debug

namespace results {
inline constexpr int kList = 1012;
inline constexpr int kSave = 1112;
inline constexpr int kChannelARadio = 1198;  // the channel whose results are listed
inline constexpr int kChannelBRadio = 1197;
inline constexpr int kClose = kOk;
}  // namespace results

}  // namespace kgui::names
