// A new project's defaults and the exception value it throws.
#include <gtest/gtest.h>

#include "kengine/ExC.h"
#include "kengine/Project.h"

namespace kengine {

namespace {

TEST(Project, NewProjectIsEmpty) {
  const Project p;
  EXPECT_EQ(p.filePath, "-");
  EXPECT_TRUE(p.tree.children.empty());
  EXPECT_TRUE(p.libraryMap.Empty());
  EXPECT_TRUE(p.obligatoryDevices.empty());
  EXPECT_TRUE(p.optionalDevices.empty());
  EXPECT_TRUE(p.persons.empty());
  EXPECT_EQ(p.error.Origin(), "Проект (Project)");
  EXPECT_EQ(p.error.Message(), "");
  EXPECT_TRUE(p.configuration == Configuration());
}

TEST(ExC, ThrowAppendsTheDetailAndKeepsIt) {
  ExC e("Проект (Project)");
  e.SetMessage("Ошибка - ");
  try {
    e.Throw("FOLDERS", 3);
  } catch (const ExC& thrown) {
    EXPECT_EQ(thrown.Origin(), "Проект (Project)");
    EXPECT_EQ(thrown.Message(), "Ошибка - FOLDERS");
    EXPECT_EQ(thrown.Code(), 3);
    EXPECT_STREQ(thrown.what(), "Ошибка - FOLDERS");
  }
  // Without a new prefix a second throw appends again.
  EXPECT_THROW(e.Throw("TOTAL", 0), ExC);
  EXPECT_EQ(e.Message(), "Ошибка - FOLDERSTOTAL");
  EXPECT_EQ(e.Code(), 0);
  e.SetMessage("x");
  EXPECT_EQ(e.Message(), "x");
}

}  // namespace

}  // namespace kengine
