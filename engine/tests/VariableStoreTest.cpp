/*
 * Exercises the variable store directly, without the loader or the engine's run loop. A variable
 * is created from a name, a type, a pointer to a first value and an element count, and is then
 * reached by name or by a name with its slot. Accessors answer false on a wrong type, name or
 * index, and an optional sink receives the report texts. Marks and slots are kept beside the
 * variables: Clear drops the marks with the variables, while slots last until ForgetNames.
 */
#include <gtest/gtest.h>

#include "kengine/VariableStore.h"

namespace kengine {

namespace {

// The sink is given as a plain function, so the texts are gathered in a global that a test must
// empty before it uses it.
std::vector<std::string> g_sink;
void Sink(std::string text, int, int) { g_sink.push_back(std::move(text)); }

TEST(VariableStore, CreateHonoursTheRedeclareCheck) {
  VariableStore s;
  const int one = 1, two = 2;
  // One value fills all three elements; the pointer need not lead to an array of that length.
  EXPECT_TRUE(s.Create("A", VariableType::Int, &one, 3));
  EXPECT_EQ(s.ElementCount("A"), 3);
  int v = 0;
  EXPECT_TRUE(s.GetInt("A", v, 2));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(s.Create("A", VariableType::Float, &two, 1));
  s.SetRedeclareCheck(false);
  // With the check off, Create answers true but leaves the existing variable as it was: still Int,
  // three elements, value 1. True therefore does not prove that the requested type is in place.
  EXPECT_TRUE(s.Create("A", VariableType::Float, &two, 1));
  EXPECT_EQ(s.GetType("A"), VariableType::Int);
  EXPECT_EQ(s.ElementCount("A"), 3);
  EXPECT_TRUE(s.GetInt("A", v, 0));
  EXPECT_EQ(v, 1);

  // Refused whatever the redeclare check says: no elements, an empty name, no first value, and a
  // type code that is not known.
  EXPECT_FALSE(s.Create("B", VariableType::Int, &one, 0));
  EXPECT_FALSE(s.Create("", VariableType::Int, &one, 1));
  EXPECT_FALSE(s.Create("C", VariableType::Int, nullptr, 1));
  EXPECT_FALSE(s.Create("D", 9, &one, 1));
  EXPECT_EQ(s.Find("D"), nullptr);
}

TEST(VariableStore, AccessorsTakeOnlyTheirTypesAndIndices) {
  VariableStore s;
  const int i = 256;
  const float f = -2.7f;
  const std::string t = "x";
  s.Create("I", VariableType::Int, &i, 3);
  s.Create("F", VariableType::Float, &f, 1);
  s.Create("L", VariableType::Long, &i, 1);
  s.Create("S", VariableType::String, &t, 2);
  int v = 0;
  float fv = 0;
  std::string sv;
  EXPECT_FALSE(s.GetInt("F", v));
  EXPECT_TRUE(s.GetFloat("F", fv));
  EXPECT_FALSE(s.GetLong("I", v));  // both hold 32-bit integers, yet the types differ
  EXPECT_TRUE(s.GetLong("L", v));
  EXPECT_FALSE(s.SetInt("I", 5, 3));
  // The index becomes 4294967295, which must be refused and not wrap round to a valid element.
  EXPECT_FALSE(s.SetInt("I", 5, static_cast<unsigned>(-1)));
  // A bool may be stored in an Int and must replace the whole element. The element held 256, so
  // writing its low byte alone would leave 257.
  EXPECT_TRUE(s.SetBool("I", true, 1));
  EXPECT_TRUE(s.GetInt("I", v, 1));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(s.GetInt("I", v, 0));
  EXPECT_EQ(v, 256);
  EXPECT_FALSE(s.SetShort("I", 1));
  EXPECT_TRUE(s.SetString("S", "y", 1));
  EXPECT_TRUE(s.GetString("S", sv, 1));
  EXPECT_EQ(sv, "y");
  EXPECT_EQ(s.GetAsInt("F"), -2);
  // A string and a missing name both give -1, so a caller cannot tell them from a variable that
  // holds -1.
  EXPECT_EQ(s.GetAsInt("S"), -1);
  EXPECT_EQ(s.GetAsInt("none"), -1);
  EXPECT_EQ(s.ElementCount("none"), -1);
  EXPECT_EQ(s.GetType("none"), 0);
}

TEST(VariableStore, FailuresReachTheSinkWithTheirTexts) {
  VariableStore s;
  s.SetErrorSink(&Sink);
  g_sink.clear();
  int v = 0;
  // Each call gives one report, in the order of the calls. The texts are compared exactly: the
  // read puts the name in quotes, the write does not.
  s.GetInt("Q", v);
  s.SetInt("Q", 1);
  s.Delete("Q");
  s.GetType("Q");
  EXPECT_EQ(g_sink,
            (std::vector<std::string>{
                "Переменная с именем \"Q\" не найдена! ", "Переменная с именем Q не найдена! ",
                "Переменная \"Q\" не удалена! ", "Переменная \"Q\" не объявлена или удалена! "}));
}

TEST(VariableStore, MarkedListGivesTheEarliestEntryOfABit) {
  VariableStore s;
  const int zero = 0;
  for (const char* n : {"A", "B", "C", "D"}) s.Create(n, VariableType::Int, &zero, 1);
  EXPECT_TRUE(s.SetIntMarked("A", 1, 10));
  EXPECT_TRUE(s.SetIntMarked("B", 2, 20));
  EXPECT_TRUE(s.SetIntMarked("C", 4, 40));
  EXPECT_TRUE(s.SetIntMarked("D", 4, 44));  // shadowed by C
  // A is an Int, so the float store fails, and bit 8 must stay without an entry.
  EXPECT_FALSE(s.SetFloatMarked("A", 8, 1.0f));
  EXPECT_EQ(s.MarkedName(4), "C");
  int marked = 0;
  EXPECT_TRUE(s.GetInt("C", marked));
  EXPECT_EQ(marked, 40);
  EXPECT_EQ(s.MarkedWith(8), nullptr) << "a refused store marks nothing";
  EXPECT_TRUE(s.IsMarked("B"));
  s.ClearMarked();
  EXPECT_EQ(s.MarkedName(4), "");
  EXPECT_FALSE(s.IsMarked("B"));
}

TEST(VariableStore, IterationFollowsCreationOrderAfterDelete) {
  VariableStore s;
  const int zero = 0;
  for (const char* n : {"A", "B", "C"}) s.Create(n, VariableType::Int, &zero, 1);
  EXPECT_TRUE(s.Delete("B"));
  std::vector<std::string> names;
  // NextVariable takes no argument: the position is kept in the store, so two walks over one store
  // cannot be interleaved.
  for (Variable* v = s.FirstVariable(); v; v = s.NextVariable()) names.push_back(v->name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
  s.SetIntMarked("A", 1, 3);
  s.Clear();
  EXPECT_EQ(s.FirstVariable(), nullptr);
  EXPECT_TRUE(s.Marked().empty());
}

// A slot is given to a name, not to a variable: it reaches whichever variable of that name
// exists now, and none once it is deleted or the store cleared.
TEST(VariableStore, SlotsFollowTheVariableOfTheirName) {
  VariableStore s;
  const int seven = 7;
  const float half = 0.5f;
  const std::string name = "N";
  // A slot can be asked for before the variable exists; until then it finds nothing.
  const NameSlot slot = s.SlotOf(name);
  const NameSlot other = s.SlotOf("M");
  EXPECT_NE(slot, other);
  EXPECT_EQ(s.SlotOf(name), slot);
  EXPECT_EQ(s.Find(VarName{name, slot}), nullptr);

  // M is created first although N got its slot first, so a slot cannot pass for a position in
  // creation order.
  ASSERT_TRUE(s.Create("M", VariableType::Int, &seven, 1));
  ASSERT_TRUE(s.Create(name, VariableType::Int, &seven, 2));
  int v = 0;
  EXPECT_TRUE(s.SetInt(VarName{name, slot}, 9, 1));
  EXPECT_TRUE(s.GetInt(name, v, 1));
  EXPECT_EQ(v, 9);
  EXPECT_EQ(s.Find(VarName{name, slot}), s.Find(name));
  EXPECT_EQ(s.Find(VarName{"M", other})->name, "M");

  EXPECT_TRUE(s.Delete(name));
  EXPECT_EQ(s.Find(VarName{name, slot}), nullptr);
  ASSERT_TRUE(s.Create(name, VariableType::Float, &half, 1));
  EXPECT_EQ(s.GetType(VarName{name, slot}), VariableType::Float);
  float f = 0.0f;
  EXPECT_TRUE(s.GetFloat(VarName{name, slot}, f));
  EXPECT_EQ(f, 0.5f);

  // A marked entry keeps the slot of its name.
  EXPECT_TRUE(s.SetIntMarked(VarName{"M", other}, 2, 11));
  ASSERT_NE(s.MarkedWith(2), nullptr);
  EXPECT_EQ(s.MarkedWith(2)->slot, other);
  EXPECT_TRUE(s.GetInt(VarName{s.MarkedWith(2)->name, s.MarkedWith(2)->slot}, v));
  EXPECT_EQ(v, 11);

  // Clear has to come first. Once the names are forgotten, the changed generation tells a holder
  // of slots that those taken earlier are out of date.
  EXPECT_FALSE(s.ForgetNames()) << "variables hold slots";
  s.Clear();
  EXPECT_EQ(s.Find(VarName{name, slot}), nullptr);
  EXPECT_EQ(s.Find(VarName{"M", other}), nullptr);
  const std::uint32_t generation = s.Generation();
  EXPECT_TRUE(s.ForgetNames());
  EXPECT_NE(s.Generation(), generation);
  EXPECT_EQ(s.Find(VarName{name, slot}), nullptr) << "the slot of the emptied table names nothing";
  // Without a slot the name alone finds its variable.
  ASSERT_TRUE(s.Create("M", VariableType::Int, &seven, 1));
  EXPECT_EQ(s.Find(VarName{"M"})->name, "M");
  EXPECT_EQ(s.GetAsInt("M"), 7);
}

}  // namespace

}  // namespace kengine
