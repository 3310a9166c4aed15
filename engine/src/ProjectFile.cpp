// Reading and writing the project file (root element FILE_PROJECT, Windows-1251 XML). Texts
// pass through as bytes; the test tree's part is in ProjectFileTree.cpp.
#include <algorithm>
#include <string>

#include "ProjectFileTree.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kplatform/Path.h"
#include "kplatform/Text.h"
#include "kxml/Xml.h"

namespace kengine {

namespace {

constexpr const char* kFolderTags[Configuration::kFolderCount] = {
    "TOTAL", "LIBRARY_LOADER_TESTS", "DEVICE_LIBRARY", "TESTPLANS",
    "REFERENCE", "DOCUMENTS", "REPORTS", "WORK_OUT"};
constexpr const char* kFileTags[Configuration::kFileCount] = {"LOADER_TESTS", "REPORT",
                                                              "WORK_OUT"};
// The four mode-code lists: broadcast, subaddress 0.
struct ModeCodeList {
  const char* tag;
  bool broadcast;
  bool subaddressZero;
};
constexpr ModeCodeList kModeCodeLists[] = {{"NON_BROAD_0", false, true},
                                           {"NON_BROAD_31", false, false},
                                           {"BROAD_0", true, true},
                                           {"BROAD_31", true, false}};
// The three stored word-count tables: transmit, broadcast.
struct WordCountTable {
  const char* tag;
  bool transmit;
  bool broadcast;
};
constexpr WordCountTable kWordCountTables[] = {{"REC_NON_BROAD", false, false},
                                               {"REC_BROAD", false, true},
                                               {"TRM_NON_BROAD", true, false}};
constexpr const char* kSkeleton =
    "<?xml version=\"1.0\" encoding=\"Windows-1251\"?><FILE_PROJECT>\n</FILE_PROJECT>";

std::string TwoDigits(int value) { return platform::Format("%02d", value); }

// Walks the document for Project::Load; every missing required element throws the project's
// error with the element's name.
class Reader {
 public:
  Reader(Project& project) : p_(project), error_(project.error) {}

  void Read(const TiXmlDocument& doc) {
    error_.SetMessage("Ошибка при разборе сущности - ");
    const TiXmlElement* root = doc.FirstChildElement("FILE_PROJECT");
    if (!root) error_.Throw("FILE_PROJECT", 0);
    p_.name = kxml::AttributeOr(root, "name");
    p_.date = kxml::AttributeOr(root, "date");
    p_.description = kxml::TextOf(root->FirstChildElement("DESCRIPTION"));

    Configuration& c = p_.configuration;
    const TiXmlElement* folders = Need(root, "FOLDERS");
    for (int i = 0; i < Configuration::kFolderCount; ++i) {
      c.folders[i] = kxml::TextOf(Need(folders, kFolderTags[i]));
    }
    const TiXmlElement* fileNames = Need(root, "FILENAMES");
    for (int i = 0; i < Configuration::kFileCount; ++i) {
      c.files[i] = kxml::TextOf(Need(fileNames, kFileTags[i]));
    }
    ReadConfiguration(Need(root, "CONFIGURATION"), c);
    ReadDevices(Need(root, "DEVICES"));
    projectfile::ReadNode(Need(root, "TREE_TESTS")->FirstChildElement("NODE"), p_.tree, error_);
    ReadSetups(Need(root, "SETUPS"));
  }

 private:
  const TiXmlElement* Need(const TiXmlElement* parent, const char* tag) {
    const TiXmlElement* e = parent->FirstChildElement(tag);
    if (!e) error_.Throw(tag, 0);
    return e;
  }

  static bool Flag(const TiXmlElement* e, const char* name) {
    return kxml::AttributeOr(e, name, "-") == "yes";
  }

  // Decimal, low 8 bits kept; an absent or unreadable value leaves the field as it is.
  static void Byte(const TiXmlElement* e, const char* name, std::uint8_t* field) {
    long long value = 0;
    if (projectfile::ParseInteger(e->Attribute(name), &value)) {
      *field = static_cast<std::uint8_t>(static_cast<unsigned long long>(value) & 0xFF);
    }
  }

  void ReadConfiguration(const TiXmlElement* conf, Configuration& c) {
    const TiXmlElement* common = Need(conf, "COMMON");
    Byte(common, "address", &c.address);
    c.coupling = kxml::AttributeOr(common, "coupling", "-") == "transformator";
    c.illegalCommandDetection = Flag(common, "illegal_command_detection");
    c.broadcastReception = Flag(common, "broadcast");
    c.broadcastValid = Flag(common, "valid_broad");

    const TiXmlElement* dwa = Need(conf, "DWA");
    c.wrapAround = Flag(dwa, "enable");
    Byte(dwa, "SA_REC", &c.wrapReceiveSubaddress);
    Byte(dwa, "SA_TRM", &c.wrapTransmitSubaddress);

    const TiXmlElement* isb = Need(conf, "ISB");
    c.statusME = Flag(isb, "ME");
    c.statusSRB = Flag(isb, "SRB");
    c.statusBCR = Flag(isb, "BCR");
    c.statusBUSY = Flag(isb, "BUSY");
    c.selfTest = Flag(isb, "SELFCONTROL");
    c.statusDBA = Flag(isb, "DBA");

    const TiXmlElement* imc = Need(conf, "IMC");
    for (const auto& list : kModeCodeLists) {
      std::string text = kxml::TextOf(Need(imc, list.tag));
      if (text.empty()) text = "-";
      for (int code = 0; code < 32; ++code) {
        const bool implemented = text.find(TwoDigits(code)) != std::string::npos;
        c.SetModeCode(code, list.broadcast, list.subaddressZero, implemented);
      }
    }

    const TiXmlElement* lc = Need(conf, "LC");
    const TiXmlElement* table = nullptr;
    for (const auto& kind : kWordCountTables) {
      // The second and third tables are the next siblings of that name after the previous.
      table = table ? table->NextSiblingElement(kind.tag) : lc->FirstChildElement(kind.tag);
      if (!table) error_.Throw(kind.tag, 0);
      ReadWordCounts(table, kind.transmit, kind.broadcast, c);
    }
  }

  void ReadWordCounts(const TiXmlElement* table, bool transmit, bool broadcast,
                      Configuration& c) {
    int subaddress = 0;
    for (const TiXmlElement* sa = table->FirstChildElement("SA"); sa && subaddress < 30;
         sa = sa->NextSiblingElement("SA")) {
      ++subaddress;
      const std::string text = kxml::TextOf(sa);
      for (int wc = 1; wc <= 32; ++wc) {
        const bool plus = static_cast<std::size_t>(wc) <= text.size() && text[wc - 1] == '+';
        c.SetWordCount(transmit, broadcast, subaddress, wc, plus ? 1 : 0);
      }
    }
    if (subaddress < 30) error_.Throw("SA", 0);
  }

  void ReadDevices(const TiXmlElement* devices) {
    const TiXmlElement* obligatory = Need(devices, "OBLIGATORY");
    const TiXmlElement* optional = Need(devices, "OPTIONAL");
    if (!obligatory->FirstChildElement("DEVICE")) error_.Throw("DEVICE", 0);
    ReadDeviceList(obligatory, p_.obligatoryDevices);
    ReadDeviceList(optional, p_.optionalDevices);
  }

  void ReadDeviceList(const TiXmlElement* list, std::vector<std::uint32_t>& codes) {
    for (const TiXmlElement* device = list->FirstChildElement("DEVICE"); device;
         device = device->NextSiblingElement("DEVICE")) {
      std::uint32_t code = 0;
      if (!projectfile::ParseDeviceCode(device->Attribute("signature"), &code)) {
        error_.Throw("signature", 0);
      }
      const TiXmlElement* active = Need(device, "LIBRARY_ACTIVE");
      const int key = static_cast<int>(code);
      AddLibrary(key, kxml::TextOf(active), true);
      for (const TiXmlElement* library = device->FirstChildElement("LIBRARY"); library;
           library = library->NextSiblingElement("LIBRARY")) {
        AddLibrary(key, kxml::TextOf(library), false);
      }
      codes.push_back(code);
    }
  }

  // A device listed twice names its libraries twice; they go into the map once, so a save
  // and load do not double them each time. An empty further library would end the library
  // search early and is left out.
  void AddLibrary(int code, const std::string& file, bool active) {
    if (file.empty() && !active) return;
    for (const auto& entry : p_.libraryMap.Entries()) {
      if (entry.code == code &&
          std::find(entry.files.begin(), entry.files.end(), file) != entry.files.end()) {
        return;
      }
    }
    p_.libraryMap.AddLibrary(code, file);
  }

  void ReadSetups(const TiXmlElement* setups) {
    const TiXmlElement* detection = Need(setups, "DETECTION");
    std::string* const fields[] = {&p_.deviceName, &p_.deviceMaker, &p_.chip, &p_.trd};
    const char* const tags[] = {"NAME_DEVICE", "MAKER_DEVICE", "CHIP", "TRD"};
    for (int i = 0; i < 4; ++i) {
      const std::string text = kxml::TextOf(Need(detection, tags[i]));
      if (!text.empty()) *fields[i] = text;
    }
    const TiXmlElement* personal = Need(detection, "PERSONAL");
    for (const TiXmlElement* person = personal->FirstChildElement("PERSON"); person;
         person = person->NextSiblingElement("PERSON")) {
      std::string text = kxml::TextOf(person);
      if (!text.empty()) p_.persons.push_back(std::move(text));
    }
  }

  Project& p_;
  ExC& error_;
};

TiXmlElement* Append(TiXmlElement* parent, const char* tag) {
  auto* e = new TiXmlElement(tag);
  parent->LinkEndChild(e);
  return e;
}

// An element with exactly one text child (empty text included).
TiXmlElement* AppendText(TiXmlElement* parent, const char* tag, const std::string& text) {
  TiXmlElement* e = Append(parent, tag);
  e->LinkEndChild(new TiXmlText(text.c_str()));
  return e;
}

const char* YesNo(bool value) { return value ? "yes" : "no"; }

std::string ModeCodeText(const Configuration& c, bool broadcast, bool subaddressZero) {
  std::string text;
  for (int code = 0; code < 32; ++code) {
    if (c.IsModeCodeAllowed(code, broadcast, subaddressZero) != Configuration::kImplemented) {
      continue;
    }
    if (!text.empty()) text += ',';
    text += TwoDigits(code);
  }
  return text;
}

void WriteConfiguration(TiXmlElement* root, const Configuration& c) {
  TiXmlElement* conf = Append(root, "CONFIGURATION");
  TiXmlElement* common = Append(conf, "COMMON");
  common->SetAttribute("address", c.address);
  common->SetAttribute("coupling", c.coupling ? "transformator" : "nontransformator");
  common->SetAttribute("illegal_command_detection", YesNo(c.illegalCommandDetection));
  common->SetAttribute("broadcast", YesNo(c.broadcastReception));
  common->SetAttribute("valid_broad", YesNo(c.broadcastValid));
  TiXmlElement* dwa = Append(conf, "DWA");
  dwa->SetAttribute("enable", YesNo(c.wrapAround));
  dwa->SetAttribute("SA_REC", c.wrapReceiveSubaddress);
  dwa->SetAttribute("SA_TRM", c.wrapTransmitSubaddress);
  TiXmlElement* isb = Append(conf, "ISB");
  isb->SetAttribute("ME", YesNo(c.statusME));
  isb->SetAttribute("SRB", YesNo(c.statusSRB));
  isb->SetAttribute("BCR", YesNo(c.statusBCR));
  isb->SetAttribute("BUSY", YesNo(c.statusBUSY));
  isb->SetAttribute("SELFCONTROL", YesNo(c.selfTest));
  isb->SetAttribute("DBA", YesNo(c.statusDBA));
  TiXmlElement* imc = Append(conf, "IMC");
  for (const auto& list : kModeCodeLists) {
    AppendText(imc, list.tag, ModeCodeText(c, list.broadcast, list.subaddressZero));
  }
  TiXmlElement* lc = Append(conf, "LC");
  for (const auto& kind : kWordCountTables) {
    TiXmlElement* table = Append(lc, kind.tag);
    for (int sa = 1; sa <= 30; ++sa) {
      std::string text(32, '-');
      for (int wc = 1; wc <= 32; ++wc) {
        if (c.GetWordCount(kind.transmit, kind.broadcast, sa, wc) != 0) text[wc - 1] = '+';
      }
      AppendText(table, "SA", text)->SetAttribute("num", sa);
    }
  }
}

void WriteDevices(TiXmlElement* list, const std::vector<std::uint32_t>& codes, LibraryMap& map) {
  for (const std::uint32_t code : codes) {
    TiXmlElement* device = Append(list, "DEVICE");
    device->SetAttribute("signature", platform::Format("0x%8.8X", code).c_str());
    const int key = static_cast<int>(code);
    AppendText(device, "LIBRARY_ACTIVE", map.FirstLibrary(key));
    for (int i = 1; i < map.LibraryCount(key); ++i) {
      AppendText(device, "LIBRARY", map.NextLibrary());
    }
  }
}

}  // namespace

bool Project::Load(const std::string& path) {
  filePath = path;
  TiXmlDocument doc;
  std::string text;
  if (!platform::ReadFile(path, &text) || !kxml::Parse(doc, text, nullptr)) {
    error.Throw("Файл документа: " + path + " не загружен! ", 0);
  }
  Reader(*this).Read(doc);
  return true;
}

bool Project::Save(const std::string& path) {
  TiXmlDocument doc;
  error.SetMessage("Ошибка при сохранении в файл - " + path);
  TiXmlElement* root = nullptr;
  std::string existing;
  if (platform::FileExists(path) && platform::ReadFile(path, &existing) &&
      kxml::Parse(doc, existing, nullptr)) {
    root = doc.FirstChildElement("FILE_PROJECT");
  }
  if (!root) {
    // No project file there yet: start from the skeleton. It is not written to the path on
    // its own, so whatever the path holds stays intact until the one atomic write below.
    if (!kxml::Parse(doc, kSkeleton, nullptr) || !(root = doc.FirstChildElement("FILE_PROJECT"))) {
      error.Throw("", 0);
    }
  }
  root->Clear();  // the children go; attributes, declaration and comments outside stay
  root->SetAttribute("name", name.c_str());
  root->SetAttribute("date", date.c_str());
  root->SetAttribute("date_modification", modificationDate.c_str());

  AppendText(root, "DESCRIPTION", description);
  const Configuration& c = configuration;
  TiXmlElement* folders = Append(root, "FOLDERS");
  for (int i = 0; i < Configuration::kFolderCount; ++i) AppendText(folders, kFolderTags[i], c.folders[i]);
  TiXmlElement* fileNames = Append(root, "FILENAMES");
  for (int i = 0; i < Configuration::kFileCount; ++i) AppendText(fileNames, kFileTags[i], c.files[i]);
  WriteConfiguration(root, c);
  TiXmlElement* devices = Append(root, "DEVICES");
  WriteDevices(Append(devices, "OBLIGATORY"), obligatoryDevices, libraryMap);
  WriteDevices(Append(devices, "OPTIONAL"), optionalDevices, libraryMap);
  projectfile::WriteNode(Append(root, "TREE_TESTS"), tree);

  TiXmlElement* setups = Append(root, "SETUPS");
  std::string data;
  for (int i = 0; i < 32; ++i) data += (i ? "," : "") + TwoDigits(i);
  AppendText(setups, "DATA", data);
  TiXmlElement* parameters = Append(setups, "PARAMETERS");
  parameters->SetAttribute("address2", c.address2);
  parameters->SetAttribute("sa", c.rtrtSubaddress);
  parameters->SetAttribute("sa2", c.rtrtSubaddress2);
  TiXmlElement* detection = Append(setups, "DETECTION");
  AppendText(detection, "NAME_DEVICE", deviceName);
  AppendText(detection, "MAKER_DEVICE", deviceMaker);
  AppendText(detection, "CHIP", chip);
  AppendText(detection, "TRD", trd);
  TiXmlElement* personal = Append(detection, "PERSONAL");
  personal->SetAttribute("number", static_cast<int>(persons.size()));
  for (const auto& person : persons) AppendText(personal, "PERSON", person);

  std::string why;
  if (!kxml::SaveFile(doc, path, &why)) {
    Register::Instance().journal.Error(error.Origin(), 0, error.Message() + ": " + why);
    return false;
  }
  return true;
}

}  // namespace kengine
