/*
 * Checks how the script environment binds a call's positional and named arguments to a registered
 * function's parameter string, and the errors it raises when a call does not fit. The fixture
 * registers Blur with Record as its body. Each call goes through Invoke, Record copies the bound
 * array into last_args, and the test then inspects it. Parameter-string parsing and ThrowError's
 * formatting are checked on their own.
 */
#include "frameserver/env/function_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "frameserver/env/errors.h"
#include "frameserver/env/script_environment.h"
#include "tests/support/plugin_fixture.h"

namespace {

using frameserve::Argument;
using frameserve::ScriptEnvironment;

// Echoes its arguments array, so tests can see how a call was bound.
std::vector<AVSValue> last_args;
// Replaces the previous call's arguments with every element of this call's bound array; the
// returned 1 is not inspected.
AVSValue Record(AVSValue args, void*, IScriptEnvironment*) {
  last_args.assign(&args[0], &args[0] + args.ArraySize());
  return 1;
}

class FunctionTableTest : public ::testing::Test {
 protected:
  // One required int followed by optional float amount, string name and bool on, so Record always
  // gets four slots; Call invokes it as blur, so the lookup ignores case.
  FunctionTableTest() { env.AddFunction("Blur", "i[amount]f[name]s[on]b", Record, nullptr); }
  AVSValue Call(std::vector<Argument> args) { return env.Invoke("blur", args).plain; }
  ScriptEnvironment env;
};

TEST_F(FunctionTableTest, BindsInParameterOrderWithVoidForOmitted) {
  // The unnamed 3 fills the int, ON matches on in another case, and amount and name stay
  // undefined.
  Call({{"", 3}, {"ON", true}});
  ASSERT_EQ(last_args.size(), 4u);
  EXPECT_EQ(last_args[0].AsInt(0), 3);
  EXPECT_FALSE(last_args[1].Defined());
  EXPECT_FALSE(last_args[2].Defined());
  EXPECT_TRUE(last_args[3].AsBool(false));
}

TEST_F(FunctionTableTest, OptionalArgumentsMayBeGivenByPosition) {
  // Unnamed arguments after the required one fill the optional ones in order: 2 goes to amount and
  // x to name.
  Call({{"", 3}, {"", 2}, {"", "x"}});
  EXPECT_EQ(last_args[1].Type(), 'f');  // an int where a float is wanted arrives as a float
  EXPECT_DOUBLE_EQ(last_args[1].AsFloat(0), 2.0);
  EXPECT_STREQ(last_args[2].AsString(""), "x");
}

TEST_F(FunctionTableTest, RejectsCallsThatDoNotFit) {
  const char* takes = "; it takes Blur(int, [amount] float, [name] string, [on] bool)";
  struct Case {
    std::vector<Argument> args;
    std::string error;
  };
  // A wrong type names the argument without the signature; an unknown name, a duplicate, a missing
  // required argument or five arguments against four parameters each end with it.
  const std::vector<Case> cases = {
      {{{"", 3}, {"amount", "x"}}, "Blur: argument 'amount' must be a float, got a string"},
      {{{"", true}}, "Blur: argument 1 must be an int, got a bool"},
      {{{"", 3}, {"size", 2}}, std::string("Blur: no argument named 'size'") + takes},
      {{{"", 3}, {"", 1}, {"amount", 2}}, std::string("Blur: argument 'amount' is given twice") + takes},
      {{{"amount", 2}}, std::string("Blur: argument 1 (int) is missing") + takes},
      {{{"", 1}, {"", 1}, {"", "a"}, {"", true}, {"", 5}}, std::string("Blur: too many arguments") + takes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_SCRIPT_ERROR(Call(c.args), c.error.c_str());
  }
}

TEST_F(FunctionTableTest, UnknownFunctionIsAScriptError) {
  EXPECT_SCRIPT_ERROR(env.Invoke("Sharpen", {}), "there is no function named 'Sharpen'");
}

TEST(ParameterStrings, MalformedStringsAreRefused) {
  // An unclosed bracket, an unknown type letter, an empty name and a name with no type after it
  // are each refused.
  for (const char* params : {"c[frames", "x", "c[]i", "[name]"}) {
    SCOPED_TRACE(params);
    EXPECT_THROW(frameserve::ParseParameters("F", params), frameserve::ScriptError);
  }
}

TEST(ThrowError, FormatsTheMessage) {
  ScriptEnvironment env;
  EXPECT_SCRIPT_ERROR(env.ThrowError("%s : clip has no audio", "CacheAudio"), "CacheAudio : clip has no audio");
}

}  // namespace
