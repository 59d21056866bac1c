/*
 * Parses parameter strings such as "c[frames]i" into typed parameters, keeps registered functions
 * under their lower-case names, and binds a call's positional and named arguments to those
 * parameters. Add parses the string once, at registration, and Find looks a name up in any case.
 * BindArguments checks each argument's type against the parsed parameters and turns an int given
 * for a float into a float. DescribeCall and TypeName turn parameters back into the text of the
 * errors BindArguments throws.
 */
#include "frameserver/env/function_table.h"

#include <algorithm>

#include "frameserver/env/errors.h"
#include "frameserver/env/text.h"

namespace frameserve {
namespace {

// Only these five tags may appear in a parameter string; kTagArray has a name in TypeName but
// cannot be declared.
bool IsType(char c) { return c == kTagClip || c == kTagInt || c == kTagFloat || c == kTagBool || c == kTagString; }

bool Matches(char type, const AVSValue& value) {
  // A float parameter is tested with IsFloat rather than by tag; every other type must match its
  // tag exactly.
  return type == kTagFloat ? value.IsFloat() : value.Type() == type;
}

// A float parameter receives an int as a float, so filters read it with one call.
AVSValue Converted(char type, const AVSValue& value) {
  return type == kTagFloat && value.IsInt() ? AVSValue(value.AsFloat(0)) : value;
}

}  // namespace

std::string TypeName(char type) {
  switch (type) {
    case kTagClip: return "clip";
    case kTagInt: return "int";
    case kTagFloat: return "float";
    case kTagBool: return "bool";
    case kTagString: return "string";
    case kTagArray: return "array";
    default: return "nothing";
  }
}

std::string TypeWithArticle(char type) {
  return (type == kTagInt || type == kTagArray ? "an " : "a ") + TypeName(type);
}

std::vector<Parameter> ParseParameters(std::string_view function, std::string_view params) {
  std::vector<Parameter> parsed;
  for (size_t i = 0; i < params.size();) {
    // Each pass reads one parameter: an optional "[name]", then one type character; "c[frames]i"
    // gives a positional clip, then an optional int named frames.
    Parameter p{"", 0, false};
    if (params[i] == '[') {
      const size_t close = params.find(']', i);
      if (close == std::string_view::npos || close == i + 1)
        throw ScriptError(std::string(function) + ": malformed parameter string '" + std::string(params) + "'");
      p.name = std::string(params.substr(i + 1, close - i - 1));
      p.optional = true;
      i = close + 1;
    }
    // This also rejects a string that ends right after "]" and any character that is not a type
    // tag.
    if (i >= params.size() || !IsType(params[i]))
      throw ScriptError(std::string(function) + ": malformed parameter string '" + std::string(params) + "'");
    p.type = params[i++];
    parsed.push_back(std::move(p));
  }
  return parsed;
}

std::string DescribeCall(const Function& function) {
  std::string text = function.name + "(";
  for (size_t i = 0; i < function.params.size(); ++i) {
    const Parameter& p = function.params[i];
    if (i) text += ", ";
    // For "c[frames]i" under SoundTrace this builds "SoundTrace(clip, [frames] int)".
    text += p.optional ? "[" + p.name + "] " + TypeName(p.type) : TypeName(p.type);
  }
  return text + ")";
}

std::vector<ScriptValue> BindArguments(const Function& function, std::span<const Argument> args) {
  const auto fail = [&](const std::string& what) -> ScriptError {
    return ScriptError(function.name + ": " + what + "; it takes " + DescribeCall(function));
  };
  const std::vector<Parameter>& params = function.params;
  std::vector<ScriptValue> bound(params.size());
  std::vector<bool> given(params.size(), false);
  // Positional arguments fill parameters from the first, optional ones included, and named
  // arguments do not move this counter.
  size_t next_positional = 0;
  for (const Argument& arg : args) {
    size_t index;
    if (arg.name.empty()) {
      if (next_positional >= params.size()) throw fail("too many arguments");
      index = next_positional++;
    } else {
      const std::string wanted = Lowercase(arg.name);
      const auto found = std::find_if(params.begin(), params.end(),
                                      [&](const Parameter& p) { return p.optional && Lowercase(p.name) == wanted; });
      if (found == params.end()) throw fail("no argument named '" + arg.name + "'");
      index = static_cast<size_t>(found - params.begin());
    }
    const Parameter& p = params[index];
    const std::string label = p.name.empty() ? "argument " + std::to_string(index + 1) : "argument '" + p.name + "'";
    // This catches a parameter filled both by name and by position: in Trim(clip, first=3, 4) the
    // 4 lands on first again.
    if (given[index]) throw fail(label + " is given twice");
    if (!Matches(p.type, arg.value.plain))
      throw ScriptError(function.name + ": " + label + " must be " + TypeWithArticle(p.type) + ", got " +
                        TypeWithArticle(arg.value.plain.Type()));
    bound[index] = arg.value;
    // The whole ScriptValue is copied so that a clip's properties and depth travel with it; only
    // its plain value is replaced by the converted one.
    bound[index].plain = Converted(p.type, arg.value.plain);
    given[index] = true;
  }
  // An optional parameter left out stays a default ScriptValue; a required one is reported by its
  // position, counted from 1.
  for (size_t i = 0; i < params.size(); ++i)
    if (!given[i] && !params[i].optional)
      throw fail("argument " + std::to_string(i + 1) + " (" + TypeName(params[i].type) + ") is missing");
  return bound;
}

void FunctionTable::Add(std::string_view name, std::string_view params, ApplyFunc apply, void* user_data) {
  Function function{std::string(name), ParseParameters(name, params), apply, user_data};
  // The key is lower-case, while the Function keeps the name as written for messages.
  functions_.insert_or_assign(Lowercase(name), std::move(function));
}

const Function* FunctionTable::Find(std::string_view name) const {
  const auto found = functions_.find(Lowercase(name));
  return found == functions_.end() ? nullptr : &found->second;
}

}  // namespace frameserve
