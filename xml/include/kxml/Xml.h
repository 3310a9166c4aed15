// The one way the engine and the loader read and write XML: TinyXML's DOM, with documents
// parsed in legacy encoding so that Windows-1251 bytes pass through unchanged.
#pragma once

#include <tinyxml.h>

#include <functional>
#include <string>

namespace kxml {

// Loads a file (path in the operating system's form or with "\"). False with a reason in
// Russian, for the operator: why the file does not read (naming it), no root element, nesting
// too deep, UTF-8 that is not well-formed, an encoding other than windows-1251 or UTF-8, or
// TinyXML's error (ErrorText) with row and column. A text declared (or marked) UTF-8 is
// converted to Windows-1251 first, its declaration then naming Windows-1251.
bool LoadFile(TiXmlDocument& doc, const std::string& path, std::string* why);
bool Parse(TiXmlDocument& doc, const std::string& text, std::string* why);
// Parses as Parse does and hands the document to read on the thread that parsed it, which then
// frees it: a large tree is built, read and torn down in one processor's cache instead of
// crossing to the caller's. An exception from read reaches the caller. False with Parse's
// reason when the text does not parse; read is then not called. The text is taken over
// (move it in): a large document is not copied once more before its parse. The document keeps
// no positions (every Row() is 1): read asks RowOf for a node's line.
bool ParseAndRead(std::string text, std::string* why,
                  const std::function<void(const TiXmlDocument&)>& read);
// For a reader in ParseAndRead: frees the element's attributes and everything below it, once
// read. The model it builds then takes the blocks the document gives back, instead of the
// document and the model each needing memory of their own. The element stays, empty, in its
// place: RowOf still finds its line and that of every node after it. False (nothing freed)
// for a document not being read in ParseAndRead.
bool Release(const TiXmlElement* element);
// The line a node starts on in its text. For a document being read in ParseAndRead it is
// found by parsing the text again, so it is for error messages; for any other node, its Row().
int RowOf(const TiXmlNode* node);

// The Russian text of a TinyXML error id (TiXmlDocument::ErrorId); any other id has a text too.
const char* ErrorText(int id);

// The document as TinyXML prints it to a file (four-blank indent, "\n" line ends), except that
// the spaces of an element's text that the condensing reader would drop or merge (leading,
// trailing, runs) are written as character references: every text reads back byte for byte.
std::string Print(const TiXmlDocument& doc);
// What Print gives around the root element's children, for a document whose children a
// Writer writes: the nodes before the root and the root's start tag, then its end tag and the
// nodes after it. False without a root.
bool PrintAroundRoot(const TiXmlDocument& doc, std::string* before, std::string* after);
// Prints and writes the document through a temporary file renamed over path.
bool SaveFile(const TiXmlDocument& doc, const std::string& path, std::string* why);

// Text of the element's first child when that child is text, else "" (null element too).
std::string TextOf(const TiXmlElement* element);
// The attribute's value, or fallback when the element or attribute is missing.
std::string AttributeOr(const TiXmlElement* element, const char* name, const char* fallback = "");

}  // namespace kxml
