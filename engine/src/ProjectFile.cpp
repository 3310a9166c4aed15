// Reading and writing the project file (root element FILE_PROJECT, Windows-1251 XML). Texts
// pass through as bytes; the test tree's part is in ProjectFileTree.cpp.
#include <algorithm>
#include <string>
#include <utility>

#include "ProjectFileTree.h"
#include "kengine/JournalCodes.h"
#include "kengine/Project.h"
#include "kengine/Register.h"
#include "kplatform/Path.h"
#include "kplatform/SystemError.h"
#include "kplatform/Text.h"
#include "kplatform/WorkFolder.h"
#include "kshared/BusCommandWord.h"
#include "kxml/Writer.h"
#include "kxml/Xml.h"

namespace kengine {

namespace {

constexpr const char* kFolderTags[Configuration::kFolderCount] = {
    "TOTAL",          "LIBRARY_LOADER_TESTS",
    "DEVICE_LIBRARY", "TESTPLANS",
    "REFERENCE",      "DOCUMENTS",
    "REPORTS",        "WORK_OUT"};
constexpr const char* kFileTags[Configuration::kFileCount] = {"LOADER_TESTS", "REPORT", "WORK_OUT"};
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
constexpr WordCountTable kWordCountTables[] = {
    {"REC_NON_BROAD", false, false}, {"REC_BROAD", false, true}, {"TRM_NON_BROAD", true, false}};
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
    if (!root) error_.Throw("FILE_PROJECT", kJournalNoCode);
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
    if (!e) error_.Throw(tag, kJournalNoCode);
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
      if (!table) error_.Throw(kind.tag, kJournalNoCode);
      ReadWordCounts(table, kind.transmit, kind.broadcast, c);
    }
  }

  void ReadWordCounts(const TiXmlElement* table, bool transmit, bool broadcast, Configuration& c) {
    int subaddress = 0;
    for (const TiXmlElement* sa = table->FirstChildElement("SA"); sa && subaddress < 30;
         sa = sa->NextSiblingElement("SA")) {
      ++subaddress;
      const std::string text = kxml::TextOf(sa);
      for (int wc = 1; wc <= kshared::bus::kMaxDataWords; ++wc) {
        const bool plus = static_cast<std::size_t>(wc) <= text.size() && text[wc - 1] == '+';
        c.SetWordCount(transmit, broadcast, subaddress, wc, plus ? 1 : 0);
      }
    }
    if (subaddress < 30) error_.Throw("SA", kJournalNoCode);
  }

  void ReadDevices(const TiXmlElement* devices) {
    const TiXmlElement* obligatory = Need(devices, "OBLIGATORY");
    const TiXmlElement* optional = Need(devices, "OPTIONAL");
    if (!obligatory->FirstChildElement("DEVICE")) error_.Throw("DEVICE", kJournalNoCode);
    ReadDeviceList(obligatory, p_.obligatoryDevices);
    ReadDeviceList(optional, p_.optionalDevices);
  }

  void ReadDeviceList(const TiXmlElement* list, std::vector<std::uint32_t>& codes) {
    for (const TiXmlElement* device = list->FirstChildElement("DEVICE"); device;
         device = device->NextSiblingElement("DEVICE")) {
      std::uint32_t code = 0;
      if (!projectfile::ParseDeviceCode(device->Attribute("signature"), &code)) {
        error_.Throw("signature", kJournalNoCode);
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

void WriteConfiguration(kxml::Writer& w, const Configuration& c) {
  w.Open("CONFIGURATION");
  w.Open("COMMON");
  w.Attribute("address", c.address);
  w.Attribute("coupling", c.coupling ? "transformator" : "nontransformator");
  w.Attribute("illegal_command_detection", YesNo(c.illegalCommandDetection));
  w.Attribute("broadcast", YesNo(c.broadcastReception));
  w.Attribute("valid_broad", YesNo(c.broadcastValid));
  w.Close();
  w.Open("DWA");
  w.Attribute("enable", YesNo(c.wrapAround));
  w.Attribute("SA_REC", c.wrapReceiveSubaddress);
  w.Attribute("SA_TRM", c.wrapTransmitSubaddress);
  w.Close();
  w.Open("ISB");
  w.Attribute("ME", YesNo(c.statusME));
  w.Attribute("SRB", YesNo(c.statusSRB));
  w.Attribute("BCR", YesNo(c.statusBCR));
  w.Attribute("BUSY", YesNo(c.statusBUSY));
  w.Attribute("SELFCONTROL", YesNo(c.selfTest));
  w.Attribute("DBA", YesNo(c.statusDBA));
  w.Close();
  w.Open("IMC");
  for (const auto& list : kModeCodeLists) {
    w.TextElement(list.tag, ModeCodeText(c, list.broadcast, list.subaddressZero));
  }
  w.Close();
  w.Open("LC");
  for (const auto& kind : kWordCountTables) {
    w.Open(kind.tag);
    for (int sa = 1; sa <= 30; ++sa) {
      std::string text(32, '-');
      for (int wc = 1; wc <= kshared::bus::kMaxDataWords; ++wc) {
        if (c.GetWordCount(kind.transmit, kind.broadcast, sa, wc) != 0) text[wc - 1] = '+';
      }
      w.Open("SA");
      w.Attribute("num", sa);
      w.Text(text);
      w.Close();
    }
    w.Close();
  }
  w.Close();
  w.Close();
}

void WriteDevices(kxml::Writer& w, const char* tag, const std::vector<std::uint32_t>& codes,
                  LibraryMap& map) {
  w.Open(tag);
  for (const std::uint32_t code : codes) {
    w.Open("DEVICE");
    w.Attribute("signature", platform::Format("0x%8.8X", code));
    const int key = static_cast<int>(code);
    w.TextElement("LIBRARY_ACTIVE", map.FirstLibrary(key));
    for (int i = 1; i < map.LibraryCount(key); ++i) w.TextElement("LIBRARY", map.NextLibrary());
    w.Close();
  }
  w.Close();
}

// The loaded file without the project's own elements: the declaration, comments and the root
// with its attributes, which a save writes again around the model's elements.
std::string OutsideOfTheProject(const TiXmlDocument& doc) {
  TiXmlDocument shell;
  for (const TiXmlNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
    const TiXmlElement* e = n->ToElement();
    if (e && e == doc.FirstChildElement("FILE_PROJECT")) {
      auto* root = new TiXmlElement(e->Value());
      for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        root->SetAttribute(a->Name(), a->Value());
      }
      shell.LinkEndChild(root);
    } else {
      shell.LinkEndChild(n->Clone());
    }
  }
  return kxml::Print(shell);
}

}  // namespace

bool Project::Load(const std::string& path) {
  filePath = path;
  // No test's log or trace may overwrite the project.
  platform::MarkOwnFile(path);
  std::string text;
  // The cause, for the operator: no such file, a folder given in its place, no permission.
  const std::string problem = platform::FileReadProblem(path);
  if (!problem.empty())
    error.Throw("Файл документа: " + path + " не загружен! (" + problem + ")", kJournalNoCode);
  const FileStamp before = FileStamp::Of(path);
  // The read itself refuses what is no regular file or too large, whatever came in between.
  std::string unread;
  if (!platform::ReadFile(path, &text, &unread))
    error.Throw("Файл документа: " + path + " не загружен! (" + unread + ")", kJournalNoCode);
  LoadText(std::move(text), path);
  stampedFile = path;
  stamp = before;
  return true;
}

bool Project::LoadText(std::string text, const std::string& path) {
  // The reason goes with the text: an encoding we do not read is told by its name.
  std::string why;
  const bool parsed = kxml::ParseAndRead(std::move(text), &why, [this](const TiXmlDocument& doc) {
    Reader(*this).Read(doc);
    outsideText = OutsideOfTheProject(doc);
  });
  if (!parsed) {
    error.Throw("Файл документа: " + path + " не загружен! (" + why + ")", kJournalNoCode);
  }
  return true;
}

bool Project::FileChangedSince(const std::string& path) const {
  if (stampedFile.empty() ||
      ProjectFileLock::LockFileOf(path) != ProjectFileLock::LockFileOf(stampedFile))
    return false;
  // A file removed since holds nothing a save would lose.
  const FileStamp now = FileStamp::Of(path);
  return now.exists && !(now == stamp);
}

// The document is written straight from the model; only what lies outside the project's own
// elements (kept from the load) goes through TinyXML, so a save neither reads the file it
// replaces nor builds the tree's elements.
bool Project::Save(const std::string& path, std::string* why) {
  platform::MarkOwnFile(path);
  const std::string text = SavedText(path);
  std::string reason;
  if (!platform::WriteFileAtomic(path, text, &reason)) {
    Register::Instance().journal.Error(error.Origin(), kJournalNoCode,
                                       error.Message() + ": " + reason);
    if (why) *why = reason;
    return false;
  }
  stampedFile = path;
  stamp = FileStamp::Of(path);
  return true;
}

std::string Project::SavedText(const std::string& path) {
  TiXmlDocument doc;
  error.SetMessage("Ошибка при сохранении в файл - " + path);
  TiXmlElement* root = nullptr;
  if (!outsideText.empty() && kxml::Parse(doc, outsideText, nullptr)) {
    root = doc.FirstChildElement("FILE_PROJECT");
  }
  if (!root) {
    if (!kxml::Parse(doc, kSkeleton, nullptr) || !(root = doc.FirstChildElement("FILE_PROJECT"))) {
      error.Throw("", kJournalNoCode);
    }
  }
  root->Clear();
  root->SetAttribute("name", name.c_str());
  root->SetAttribute("date", date.c_str());
  root->SetAttribute("date_modification", modificationDate.c_str());
  std::string before, after;
  if (!kxml::PrintAroundRoot(doc, &before, &after)) error.Throw("", kJournalNoCode);

  kxml::Writer w(1);
  w.TextElement("DESCRIPTION", description);
  const Configuration& c = configuration;
  w.Open("FOLDERS");
  for (int i = 0; i < Configuration::kFolderCount; ++i) w.TextElement(kFolderTags[i], c.folders[i]);
  w.Close();
  w.Open("FILENAMES");
  for (int i = 0; i < Configuration::kFileCount; ++i) w.TextElement(kFileTags[i], c.files[i]);
  w.Close();
  WriteConfiguration(w, c);
  w.Open("DEVICES");
  WriteDevices(w, "OBLIGATORY", obligatoryDevices, libraryMap);
  WriteDevices(w, "OPTIONAL", optionalDevices, libraryMap);
  w.Close();
  w.Open("TREE_TESTS");
  projectfile::WriteNode(w, tree);
  w.Close();

  w.Open("SETUPS");
  std::string data;
  for (int i = 0; i < 32; ++i) data += (i ? "," : "") + TwoDigits(i);
  w.TextElement("DATA", data);
  w.Open("PARAMETERS");
  w.Attribute("address2", c.address2);
  w.Attribute("sa", c.rtrtSubaddress);
  w.Attribute("sa2", c.rtrtSubaddress2);
  w.Close();
  w.Open("DETECTION");
  w.TextElement("NAME_DEVICE", deviceName);
  w.TextElement("MAKER_DEVICE", deviceMaker);
  w.TextElement("CHIP", chip);
  w.TextElement("TRD", trd);
  w.Open("PERSONAL");
  w.Attribute("number", static_cast<int>(persons.size()));
  for (const auto& person : persons) w.TextElement("PERSON", person);
  w.Close();
  w.Close();
  w.Close();

  return before + w.Out() + after;
}

}  // namespace kengine
