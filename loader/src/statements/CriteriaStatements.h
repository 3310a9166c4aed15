// Statements that describe how the tester judges the terminal's responses: criteria sets
// (CRIT, CONFIG_CRIT, AUTHO, ALTER, ALTER_CC) and templates of expected records (CRIT_TEMPL,
// TEMPLATE_WM, RECORDS, REC). Every record goes to the tester that the criterion type and the
// handle name select; the blocks' closing records are in ClosingRecords.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::criteria {

void Crit(Statement& s);        // 55; sets the criterion type and the handle name
void CritTempl(Statement& s);   // 70 with word 0 = 0; sets them too
void ConfigCrit(Statement& s);  // 41, message-class mask
void TemplateWm(Statement& s);  // 71, a named template
void Records(Statement& s);     // 72, a group of expected records on one channel
void Alter(Statement& s);       // 43
void AlterCc(Statement& s);     // 47
void Autho(Statement& s);       // 45, the criterion of one message
void Rec(Statement& s);         // 73, one expected record

}  // namespace quillor::criteria
