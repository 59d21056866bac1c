/*
 * Turns the token list into statements of expression trees by recursive descent, one statement per
 * line. Parser reads tokens_ through next_ and never moves past the final token. depth_ counts the
 * nesting of expressions and method-call links, and anything deeper than kMaxNesting is refused
 * with an error at its place. Assignments and named arguments are told from plain expressions by
 * looking one token ahead.
 */
#include "frameserver/script/parser.h"

#include <algorithm>

#include "frameserver/env/errors.h"
#include "frameserver/env/text.h"

namespace frameserve {
namespace {

Expression Node(Expression::Kind kind, Position where) {
  Expression node;
  node.kind = kind;
  node.where = where;
  return node;
}

ScriptError TooDeep(Position where) {
  return ScriptError(At(where, "expressions nest more than " + std::to_string(kMaxNesting) + " levels deep"));
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::vector<Statement> Statements() {
    std::vector<Statement> statements;
    while (true) {
      while (Peek().kind == TokenKind::kLineEnd) ++next_;
      if (Peek().kind == TokenKind::kEnd) return statements;
      statements.push_back(OneStatement());
      // A statement must end its line: in "a b", parsing stops at b with this error.
      if (Peek().kind != TokenKind::kLineEnd && Peek().kind != TokenKind::kEnd)
        throw Unexpected("the end of the line after a statement");
    }
  }

 private:
  // Counts one level of nesting for as long as it lives.
  class Nest {
   public:
    // Holds a reference to the parser's depth_, so the destructor restores the count even when a
    // nested parse throws.
    Nest(Parser& parser, const Token& token) : depth_(parser.depth_) {
      if (++depth_ > kMaxNesting) throw TooDeep(token.where);
    }
    ~Nest() { --depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    int& depth_;
  };

  // Lookahead past the end returns the last token, so no caller needs a bounds check.
  const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(next_ + ahead, tokens_.size() - 1)]; }
  // Once at the last token, Take stays there, so the end token can be taken again without running
  // off the vector.
  const Token& Take() { return tokens_[next_ < tokens_.size() - 1 ? next_++ : next_]; }

  ScriptError Unexpected(std::string_view wanted) const {
    return ScriptError(At(Peek().where, "expected " + std::string(wanted) + ", found " + Describe(Peek())));
  }

  // A name followed by '=' starts an assignment or a named argument; a name on its own is an
  // expression.
  bool IsAssignment() const { return Peek().kind == TokenKind::kName && Peek(1).kind == TokenKind::kEquals; }

  Statement OneStatement() {
    const Position where = Peek().where;
    std::string assigned;
    if (IsAssignment()) {
      assigned = Take().text;
      // NameOrCall reads true and false as literals, so assigning to either is refused at the
      // statement's start.
      if (SameName(assigned, "true") || SameName(assigned, "false"))
        throw ScriptError(At(where, "cannot assign to " + assigned));
      Take();  // '='
    }
    return Statement{where, std::move(assigned), ParseExpression()};
  }

  Expression ParseExpression() {
    // Each expression counts one level while it is parsed, and so does each leading '-' and each
    // parenthesised inner expression.
    const Nest nest(*this, Peek());
    if (Peek().kind != TokenKind::kMinus) return Postfix();
    // The operand is a whole further expression, so "-a.F" negates the result of the call, because
    // Postfix takes the chain after a.
    Expression negation = Node(Expression::Kind::kNegate, Take().where);
    negation.arguments.push_back({"", std::make_unique<Expression>(ParseExpression())});
    return negation;
  }

  // A primary expression followed by any number of .F or .F(args): each link nests one level deeper.
  Expression Postfix() {
    Expression value = Primary();
    // Links are counted on depth_ directly rather than with Nest, so the depth is put back by hand
    // when the chain ends.
    const int depth_before = depth_;
    while (Peek().kind == TokenKind::kDot) {
      Take();
      if (Peek().kind != TokenKind::kName) throw Unexpected("a function name after '.'");
      // In the statement x = a.F.G, the expression's Nest makes the depth 1, F makes it 2 and G
      // makes it 3.
      if (++depth_ > kMaxNesting) throw TooDeep(Peek().where);
      const Token& name = Take();
      Expression call = Node(Expression::Kind::kCall, name.where);
      call.text = name.text;
      call.method_call = true;
      // The object becomes the first, unnamed argument, so a.F(b) builds the same argument list as
      // F(a, b), with method_call telling the two apart.
      call.arguments.push_back({"", std::make_unique<Expression>(std::move(value))});
      // Without parentheses, as in a.F, the call has the object as its only argument.
      if (Peek().kind == TokenKind::kOpen) Arguments(call);
      value = std::move(call);
    }
    depth_ = depth_before;
    return value;
  }

  Expression Primary() {
    // This reference stays valid after Take because tokens_ never changes, so the literal's value
    // is read from it afterwards.
    const Token& token = Peek();
    switch (token.kind) {
      case TokenKind::kInt: {
        Expression literal = Node(Expression::Kind::kInt, Take().where);
        literal.int_value = token.int_value;
        return literal;
      }
      case TokenKind::kFloat: {
        Expression literal = Node(Expression::Kind::kFloat, Take().where);
        literal.float_value = token.float_value;
        return literal;
      }
      case TokenKind::kString: {
        Expression literal = Node(Expression::Kind::kString, Take().where);
        literal.text = token.text;
        return literal;
      }
      case TokenKind::kName: return NameOrCall();
      // Parentheses make no node of their own; the inner expression is returned as it stands.
      case TokenKind::kOpen: {
        Take();
        Expression inner = ParseExpression();
        if (Peek().kind != TokenKind::kClose) throw Unexpected("')'");
        Take();
        return inner;
      }
      default: throw Unexpected("an expression");
    }
  }

  Expression NameOrCall() {
    const Token& name = Take();
    if (SameName(name.text, "true") || SameName(name.text, "false")) {
      Expression literal = Node(Expression::Kind::kBool, name.where);
      literal.bool_value = SameName(name.text, "true");
      return literal;
    }
    // A name without '(' becomes a kName node, left for the evaluator to resolve.
    const bool call = Peek().kind == TokenKind::kOpen;
    Expression expression = Node(call ? Expression::Kind::kCall : Expression::Kind::kName, name.where);
    expression.text = name.text;
    if (call) Arguments(expression);
    return expression;
  }

  // (a, b, name=value): appended to call's arguments.
  void Arguments(Expression& call) {
    // Called only when the next token is '('.
    Take();  // '('
    if (Peek().kind == TokenKind::kClose) {
      Take();
      return;
    }
    while (true) {
      std::string name;
      // No order is imposed between named and positional arguments: F(a=1, 2) keeps both, in the
      // order written.
      if (IsAssignment()) {
        name = Take().text;
        Take();  // '='
      }
      call.arguments.push_back({std::move(name), std::make_unique<Expression>(ParseExpression())});
      if (Peek().kind == TokenKind::kClose) {
        Take();
        return;
      }
      // A trailing comma, as in F(a,), is caught later: Primary meets ')' and reports "expected an
      // expression".
      if (Peek().kind != TokenKind::kComma) throw Unexpected("',' or ')' in the arguments of " + call.text);
      Take();
    }
  }

  std::vector<Token> tokens_;
  size_t next_ = 0;
  // The levels open now, compared against kMaxNesting by Nest and by Postfix.
  int depth_ = 0;
};

}  // namespace

std::vector<Statement> Parse(std::string_view text) { return Parser(Tokenize(text)).Statements(); }

}  // namespace frameserve
