// Library binding, device types, devices, the console and the device manager's library search,
// against the fake device library.
#include <gtest/gtest.h>

#include <algorithm>

#include "RunTestSupport.h"
#include "kengine/Device.h"
#include "kengine/DeviceManager.h"
#include "kengine/DllConnector.h"
#include "kengine/Register.h"

namespace kengine {

using namespace runtest;

namespace {

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    mark = Register::Instance().journal.Size();
  }
  void TearDown() override { ResetEngine(); }
  Logbook& Journal() { return Register::Instance().journal; }
  std::vector<LogEntry> Errors() const {
    std::vector<LogEntry> errors;
    const auto entries = Register::Instance().journal.Entries();
    for (std::size_t i = mark; i < entries.size(); ++i) {
      if (!entries[i].where.empty()) errors.push_back(entries[i]);
    }
    return errors;
  }
  WorkFolder folder;
  std::size_t mark = 0;
};

TEST_F(DeviceTest, ConnectJoinsFolderWithOneBackslashAndNeedsGetPassword) {
  folder.LinkDeviceLibrary("FakeTester.so");
  folder.LinkDeviceLibrary("FakeNoPassword.so");
  DllConnector c;
  EXPECT_TRUE(c.Connect("TOTAL\\DEVLIB\\FakeTester.dll", folder.Path()));
  EXPECT_TRUE(c.Held());
  EXPECT_TRUE(c.CheckSign(kTester));
  EXPECT_FALSE(c.CheckSign(0x00140104));
  EXPECT_TRUE(Errors().empty());

  EXPECT_FALSE(c.Connect("TOTAL\\DEVLIB\\FakeNoPassword.so", folder.Path()));
  EXPECT_FALSE(c.Held());
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].where, "DllConnector::Connect()");
  EXPECT_EQ(Errors()[0].code, 13);
  EXPECT_EQ(Errors()[0].text, "Возможно отсутствует функция : GetPassword");

  // The text names the file as passed, not the joined path.
  EXPECT_FALSE(c.Connect("absent.dll", folder.Path()));
  ASSERT_EQ(Errors().size(), 2u);
  EXPECT_EQ(Errors()[1].text, "Невозможно открыть библиотеку : absent.dll, системная ошибка № 126");
}

TEST_F(DeviceTest, EmptyConnectorAnswersNothingAndWritesNothing) {
  DllConnector c;
  EXPECT_FALSE(c.CheckSign(kTester));
  EXPECT_EQ(c.GetNumberDevices(kTester), 0);
  EXPECT_EQ(c.GetFunction("GetPassword"), nullptr);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(DeviceTest, MissingDescriptionReadsNoInformation) {
  folder.LinkDeviceLibrary("FakeNoDescription.so");
  DllConnector c;
  ASSERT_TRUE(c.Connect(folder.Path() + "/TOTAL/DEVLIB/FakeNoDescription.so", ""));
  EXPECT_EQ(c.GetLibraryInfo(), "-- нет информации --");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].where, "DllConnector::GetLibraryInfo()");
  EXPECT_EQ(Errors()[0].text, "Возможно отсутствует функция : GetLibraryDescription");
}

TEST(TypeDevice, NamesByKindAndSubKind) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x101, "Тестер (простой) "},
      {0x201, "Тестер (улучшенный) "},
      {0x301, "Тестер (?]"},
      {0x302, "Тестируемый модуль (МТ) "},
      {0x603, "Источник питания "},
      {0x703, "(?]"},
      {0x104, "Монитор (словный) "},
      {0x109, "Хендл "},
      {0x20A, "Вывод отчета "},
      {0x30A, "Консоль "},
      {0x005, "???"},
      {0x100, "???"},
      {0x10B, "???"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(TypeDevice(code).GetName(), text) << code;
}

TEST_F(DeviceTest, SearchTriesEveryFileAndFindsTheOneThatServes) {
  folder.LinkDeviceLibrary("FakeMonitor.so");
  folder.LinkDeviceLibrary("FakeNoPassword.so");
  folder.LinkDeviceLibrary("FakeTester.so");
  InstallProject(folder, {"FakeMonitor.dll", "FakeNoPassword.dll", "FakeTester.dll"});
  FakeLibrary fake(folder, "FakeTester.so");
  fake->adapters = 2;
  EXPECT_EQ(Register::Instance().devices.FindDevice(TypeDevice(kTester)), 2);
  const auto lines = JournalSince(mark);
  EXPECT_EQ(lines.front(), "Поиск библиотеки для Тестер (простой) ");
  EXPECT_TRUE(JournalHas(mark, "... Найдена библиотека : TOTAL\\DEVLIB\\FakeTester.dll"));
  EXPECT_TRUE(JournalHas(mark, "... Описание : Тестовая библиотека устройств"));
}

TEST_F(DeviceTest, SearchWithoutProjectOrLibrariesFindsNothing) {
  auto& devices = Register::Instance().devices;
  EXPECT_EQ(devices.FindDevice(TypeDevice(kTester)), 0);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].text, "Нельзя получить карту библиотек");
  InstallProject(folder, {});
  EXPECT_EQ(devices.FindDevice(TypeDevice(kTester)), 0);
  EXPECT_EQ(Errors().back().where, "DeviceManager::FindDevice()");
  EXPECT_EQ(Errors().back().text, "Нет библиотек для данного устройства");
  EXPECT_EQ(devices.CreateDevice(TypeDevice(kTester)), nullptr);
  EXPECT_EQ(Errors().back().text,
            "Нет библиотек для данного устройства или невозможно открыть устройство");
}

TEST_F(DeviceTest, DeviceTakesItsSlotAsInstanceAndStampsRecords) {
  folder.LinkDeviceLibrary("FakeTester.so");
  InstallProject(folder, {"FakeTester.dll"});
  FakeLibrary fake(folder, "FakeTester.so");
  fake->adapters = 3;
  auto& devices = Register::Instance().devices;
  ASSERT_TRUE(devices.AddDevice(TypeDevice(kTester)));
  ASSERT_TRUE(devices.AddDevice(TypeDevice(kTester)));
  Device* second = devices.GetDevice(TypeDevice(kTester), 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetCode(), 0x00141101u);
  EXPECT_EQ(second->GetName(), folder.Path() + "\\TOTAL\\DEVLIB\\FakeTester.dll");

  kshared::CommandRecord r = Record(7, kshared::Tester);
  r.command |= 1u << 12;  // instance 1
  r.VALUE.Int = 42;
  int value = 0;
  EXPECT_TRUE(devices.Execute(r, value));
  EXPECT_EQ(value, 42);
  ASSERT_EQ(fake->recordIds.size(), 1u);
  EXPECT_EQ(fake->recordIds[0], 1);

  // A monitor is not open: nothing runs it.
  kshared::CommandRecord m = Record(7, kshared::Monitor);
  value = -5;
  EXPECT_FALSE(devices.Execute(m, value));
  EXPECT_EQ(value, -5);

  // A library that binds but cannot open ends the search; the instance stays "not open".
  fake->openResult = -1;
  EXPECT_EQ(devices.OpenDeviceByType(kTester), -1);
  EXPECT_EQ(Errors().back().text,
            "Устройство не инициализируется в модуле TOTAL\\DEVLIB\\FakeTester.dll");
}

// A device finds its library's ExecuteCommand once, when it is bound: binding another library
// serves the next command from that one, and a library without the export refuses every
// command with a journal error each time.
TEST_F(DeviceTest, CommandsGoToTheLibraryBoundLast) {
  folder.LinkDeviceLibrary("FakeTester.so");
  folder.LinkDeviceLibrary("FakeNoExecute.so");
  FakeLibrary fake(folder, "FakeTester.so");
  const std::string devlib = folder.Path() + "\\TOTAL\\DEVLIB\\";
  Device device{TypeDevice(kTester)};
  ASSERT_TRUE(device.BindLibrary(devlib + "FakeTester.dll", kTester));
  ASSERT_TRUE(device.Initial());
  kshared::CommandRecord r = Record(7, kshared::Tester);
  EXPECT_TRUE(device.ExecuteCommand(r));
  EXPECT_EQ(fake->executed, 1);
  EXPECT_TRUE(Errors().empty());

  ASSERT_TRUE(device.BindLibrary(devlib + "FakeNoExecute.dll", kTester));
  EXPECT_FALSE(device.ExecuteCommand(r));
  EXPECT_FALSE(device.ExecuteCommand(r));
  EXPECT_EQ(fake->executed, 1);
  ASSERT_EQ(Errors().size(), 2u);
  for (const LogEntry& e : Errors()) {
    EXPECT_EQ(e.where, "Device::ExecuteCommand");
    EXPECT_EQ(e.code, 13);
    EXPECT_EQ(e.text, "Библиотека устройства или ф-ция не найдены");
  }

  ASSERT_TRUE(device.BindLibrary(devlib + "FakeTester.dll", kTester));
  EXPECT_TRUE(device.ExecuteCommand(r));
  EXPECT_EQ(fake->executed, 2);
  EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(DeviceTest, EveryInstanceRecordRunsOnAllTestersAndCountsRefusals) {
  folder.LinkDeviceLibrary("FakeTester.so");
  InstallProject(folder, {"FakeTester.dll"});
  FakeLibrary fake(folder, "FakeTester.so");
  fake->adapters = 2;
  auto& devices = Register::Instance().devices;
  ASSERT_TRUE(devices.AddDevice(TypeDevice(kTester)));
  ASSERT_TRUE(devices.AddDevice(TypeDevice(kTester)));
  kshared::CommandRecord r;
  r.command = kshared::kChannelASelect;
  int failures = -1;
  EXPECT_TRUE(devices.Execute(r, failures));
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(fake->recordIds, (std::vector<int>{0, 1}));

  fake->failInstance = 1;
  EXPECT_FALSE(devices.Execute(r, failures));
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(r.id, 1);  // the record ends with the last device's results
}

TEST_F(DeviceTest, QueryDeviceUsesATemporaryDeviceAndFreesItsSlot) {
  folder.LinkDeviceLibrary("FakeTester.so");
  InstallProject(folder, {"FakeTester.dll"});
  FakeLibrary fake(folder, "FakeTester.so");
  auto& devices = Register::Instance().devices;
  DeviceState s = devices.QueryDevice(TypeDevice(kTester), 0);
  EXPECT_FALSE(s.valueIsOne);
  EXPECT_TRUE(s.answered);
  EXPECT_TRUE(s.open);
  EXPECT_FALSE(s.selected);
  for (bool open : fake->open) EXPECT_FALSE(open);
  EXPECT_TRUE(devices.Devices().empty());
  EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "CloseDevice(0)"), 1)
      << "the temporary device's slot is closed once";

  // The only adapter is held by the engine: no temporary device opens.
  ASSERT_TRUE(devices.AddDevice(TypeDevice(kTester)));
  s = devices.QueryDevice(TypeDevice(kTester), 0);
  EXPECT_TRUE(s.valueIsOne);
  EXPECT_FALSE(s.open || s.answered || s.selected);
  EXPECT_TRUE(s.text.empty());
  // The engine's own device answers its status query.
  EXPECT_TRUE(devices.Devices()[0]->QueryState().open);
}

TEST_F(DeviceTest, ProjectDevicesNeedOneObligatoryDevice) {
  folder.LinkDeviceLibrary("FakeTester.so");
  folder.LinkDeviceLibrary("FakeMonitor.so");
  Project& p = InstallProject(folder, {"FakeTester.dll"});
  p.libraryMap.AddLibrary(0x00140104, "FakeMonitor.dll");
  FakeLibrary fake(folder, "FakeTester.so");
  auto& devices = Register::Instance().devices;

  p.obligatoryDevices = {};
  p.optionalDevices = {kTester};
  EXPECT_FALSE(devices.OpenProjectDevices());
  EXPECT_TRUE(devices.Devices().empty());

  // One obligatory device that opens is enough; the one that does not leaves journal lines.
  p.obligatoryDevices = {0x00140201, kTester};
  p.optionalDevices = {0x00140104};
  EXPECT_TRUE(devices.OpenProjectDevices());
  ASSERT_EQ(devices.Devices().size(), 2u);
  EXPECT_NE(devices.GetDevice(TypeDevice(0x00140104), 0), nullptr);

  fake->calls.clear();
  EXPECT_TRUE(devices.Clear());
  EXPECT_TRUE(devices.Devices().empty());
  EXPECT_FALSE(fake->open[0]);
  EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "CloseDevice(0)"), 1)
      << "each device's slot is closed once";
}

TEST(ConsoleTest, PrintReachesTheCallbackOnlyWhenOneIsSet) {
  Console console{TypeDevice(kshared::Display)};
  EXPECT_FALSE(console.Print("text"));
  EXPECT_FALSE(console.SetOutput(nullptr));
  ScriptedOperator op;
  op.answers = {0};
  EXPECT_TRUE(console.SetOutput(std::ref(op)));
  EXPECT_TRUE(console.Print("строка"));  // the answer 0 is not looked at
  ASSERT_EQ(op.requests.size(), 1u);
  EXPECT_EQ(op.requests[0].command, 0x1414030Au);
  EXPECT_EQ(op.requests[0].name, "строка");
  kshared::CommandRecord r = Record(1, kshared::Display);
  op.answers = {0, 7};
  EXPECT_FALSE(console.CallOutput(r));
  EXPECT_TRUE(console.CallOutput(r));
}

}  // namespace

}  // namespace kengine
