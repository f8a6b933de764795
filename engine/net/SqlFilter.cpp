/*
 * Turns the text of a room filter into a tree of nodes once, then evaluates that tree against the
 * columns of one room at a time. Parse has a FilterParser cut the text into tokens and descend
 * through Or, And, Not and Primary, one method per level of precedence, appending nodes to the
 * SqlFilter it was given. Nodes refer to each other by index into one vector, and the root index
 * is set last, when the whole text has been accepted. Matches walks from that root in three-valued
 * logic, so a missing column can leave the answer undecided, which counts as no match.
 */
#include "engine/net/SqlFilter.h"

#include "engine/core/Assert.h"

#include <cctype>
#include <limits>

namespace engine::net
{

namespace
{
// Also bounds the node count, and with it how deep Eval can recurse: a long chain of ANDs or ORs
// leans to the left and adds a level per operator without raising the parser's depth.
constexpr size_t kMaxLength = 1024;
// Counts open parentheses and stacked NOTs together, since both make the parser call itself.
constexpr int kMaxDepth = 32;

enum class Tok : uint8_t
{
    End,
    Column,
    Integer,
    LParen,
    RParen,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or,
    Not,
    Between
};

// Holds no text, only a number or a column index in `value` and the zero-based offset `pos`, used
// for error messages.
struct Token
{
    Tok kind = Tok::End;
    int64_t value = 0;
    size_t pos = 0;
};

// The casts matter: toupper is undefined for a negative char, which a non-ASCII byte may be.
bool IEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

// Works for a single Run, as the tokens and the read position are not reset. It writes straight
// into the caller's filter, so after a failure that filter may hold leftover nodes and has to be
// dropped, as Parse does.
class FilterParser
{
  public:
    FilterParser(std::string_view text, SqlFilter& out, std::string& error)
        : m_text(text), m_out(out), m_error(error)
    {
    }

    bool Run()
    {
        if (!Tokenize()) return false;
        if (m_tokens.size() == 1) return true; // only End: the empty filter
        int32_t root = -1;
        if (!Or(root, 0)) return false;
        // Or stops at the first token it cannot use, so leftovers have to be refused here: "C0 = 1
        // C1 = 2" parses up to C1 and then fails.
        if (Peek().kind != Tok::End) return Fail("unexpected text", Peek().pos);
        m_out.m_root = root;
        return true;
    }

  private:
    using Op = SqlFilter::Op;

    // Returns false so that callers can fail and return in one statement. Positions are reported
    // counting from 1.
    bool Fail(const char* what, size_t pos)
    {
        m_error = std::string(what) + " at position " + std::to_string(pos + 1);
        return false;
    }

    bool Tokenize()
    {
        size_t i = 0;
        const size_t n = m_text.size();
        while (i < n)
        {
            char ch = m_text[i];
            if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r')
            {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (ch == '(' || ch == ')')
            {
                t.kind = ch == '(' ? Tok::LParen : Tok::RParen;
                ++i;
            }
            else if (ch == '=')
            {
                t.kind = Tok::Eq;
                ++i;
            }
            else if (ch == '!' && i + 1 < n && m_text[i + 1] == '=')
            {
                t.kind = Tok::Ne;
                i += 2;
            }
            else if (ch == '<')
            {
                // The two-character operators are tried first; otherwise "<=" would be read as "<"
                // followed by "=".
                if (i + 1 < n && m_text[i + 1] == '>')
                    t.kind = Tok::Ne, i += 2;
                else if (i + 1 < n && m_text[i + 1] == '=')
                    t.kind = Tok::Le, i += 2;
                else
                    t.kind = Tok::Lt, ++i;
            }
            else if (ch == '>')
            {
                if (i + 1 < n && m_text[i + 1] == '=')
                    t.kind = Tok::Ge, i += 2;
                else
                    t.kind = Tok::Gt, ++i;
            }
            else if (std::isdigit(static_cast<unsigned char>(ch)) ||
                     (ch == '-' && i + 1 < n && std::isdigit(static_cast<unsigned char>(m_text[i + 1]))))
            {
                // A minus belongs to the number only when a digit follows directly; "- 5" is
                // refused as a character not allowed.
                bool negative = ch == '-';
                if (negative) ++i;
                int64_t v = 0;
                while (i < n && std::isdigit(static_cast<unsigned char>(m_text[i])))
                {
                    v = v * 10 + (m_text[i] - '0');
                    // Checked after each digit, so v cannot overflow 64 bits however long the
                    // number is. One above the 32-bit maximum passes for now, because 2147483648
                    // is valid after a minus sign.
                    if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1)
                        return Fail("number out of range", t.pos);
                    ++i;
                }
                if (negative) v = -v;
                // Refuses the one value let through above when it had no minus: 2147483648 fails,
                // -2147483648 stands.
                if (v > std::numeric_limits<int32_t>::max()) return Fail("number out of range", t.pos);
                // Without this "1.5" would fail later with a less fitting message, and "5AND"
                // would be split into two tokens.
                if (i < n && (std::isalpha(static_cast<unsigned char>(m_text[i])) || m_text[i] == '_' ||
                              m_text[i] == '.'))
                    return Fail("malformed number", t.pos);
                t.kind = Tok::Integer;
                t.value = v;
            }
            else if (std::isalpha(static_cast<unsigned char>(ch)))
            {
                size_t start = i;
                while (i < n && (std::isalnum(static_cast<unsigned char>(m_text[i])) || m_text[i] == '_'))
                    ++i;
                std::string_view word = m_text.substr(start, i - start);
                // Exactly one digit, so the index is always 0 to 9. "C10" is three characters long
                // and ends up as an unknown word.
                if (word.size() == 2 && (word[0] == 'C' || word[0] == 'c') &&
                    std::isdigit(static_cast<unsigned char>(word[1])))
                {
                    t.kind = Tok::Column;
                    t.value = word[1] - '0';
                }
                else if (IEquals(word, "AND"))
                    t.kind = Tok::And;
                else if (IEquals(word, "OR"))
                    t.kind = Tok::Or;
                else if (IEquals(word, "NOT"))
                    t.kind = Tok::Not;
                else if (IEquals(word, "BETWEEN"))
                    t.kind = Tok::Between;
                else
                    return Fail("unknown word (columns are C0 to C9)", start);
            }
            else
            {
                return Fail("character not allowed", i);
            }
            m_tokens.push_back(t);
        }
        // The closing End token lets Peek work at the end of the text without a bounds check.
        Token end;
        end.pos = n;
        m_tokens.push_back(end);
        return true;
    }

    const Token& Peek() const { return m_tokens[m_at]; }
    Token Next() { return m_tokens[m_at++]; } // the End token is never passed
    bool Accept(Tok k)
    {
        if (Peek().kind != k) return false;
        ++m_at;
        return true;
    }

    // Children are added before their parent. "C0 = 1" gives the column as node 0, the number as
    // node 1 and Eq as node 2 with a = 0 and b = 1. Indices stay valid when the vector grows or
    // the filter is moved.
    int32_t Add(SqlFilter::Node node)
    {
        m_out.m_nodes.push_back(node);
        return int32_t(m_out.m_nodes.size() - 1);
    }

    // Binds loosest, because each side is a complete And: "C0 = 1 OR C1 = 2 AND C2 = 3" becomes
    // Or(C0 = 1, And(C1 = 2, C2 = 3)). Repeated ORs group to the left, the result so far becoming
    // the left child.
    bool Or(int32_t& out, int depth)
    {
        if (depth > kMaxDepth) return Fail("nested too deeply", Peek().pos);
        if (!And(out, depth)) return false;
        while (Accept(Tok::Or))
        {
            int32_t rhs = -1;
            if (!And(rhs, depth)) return false;
            out = Add({Op::Or, 0, out, rhs, -1});
        }
        return true;
    }

    bool And(int32_t& out, int depth)
    {
        if (!Not(out, depth)) return false;
        while (Accept(Tok::And))
        {
            int32_t rhs = -1;
            if (!Not(rhs, depth)) return false;
            out = Add({Op::And, 0, out, rhs, -1});
        }
        return true;
    }

    bool Not(int32_t& out, int depth)
    {
        // Checked here as well as in Or, since a run of NOTs recurses without passing through Or.
        if (depth > kMaxDepth) return Fail("nested too deeply", Peek().pos);
        if (Accept(Tok::Not))
        {
            int32_t inner = -1;
            if (!Not(inner, depth + 1)) return false;
            out = Add({Op::Not, 0, inner, -1, -1});
            return true;
        }
        return Primary(out, depth);
    }

    bool Operand(int32_t& out)
    {
        const Token& t = Peek();
        if (t.kind == Tok::Column)
            out = Add({Op::Column, t.value, -1, -1, -1});
        else if (t.kind == Tok::Integer)
            out = Add({Op::Literal, t.value, -1, -1, -1});
        else
            return Fail(t.kind == Tok::End ? "filter ends too early" : "expected a column or a number",
                        t.pos);
        // `t` is still valid after Add, which grows the nodes and not the tokens.
        ++m_at;
        return true;
    }

    bool Primary(int32_t& out, int depth)
    {
        // Parentheses enclose whole conditions, not operands: "(C0) = 1" fails at the ")" because
        // a comparison is expected there.
        if (Accept(Tok::LParen))
        {
            if (!Or(out, depth + 1)) return false;
            if (!Accept(Tok::RParen)) return Fail("expected ')'", Peek().pos);
            return true;
        }
        int32_t lhs = -1;
        if (!Operand(lhs)) return false;
        bool negate = false;
        // Looking one token further stays in bounds, since a NOT is always followed by at least
        // End. A NOT without BETWEEN is left in place and fails below as a missing comparison.
        if (Peek().kind == Tok::Not && m_tokens[m_at + 1].kind == Tok::Between)
        {
            negate = true;
            ++m_at;
        }
        if (Accept(Tok::Between))
        {
            int32_t lo = -1, hi = -1;
            if (!Operand(lo)) return false;
            // This AND is consumed here, before the loop in And can see it. In "C0 BETWEEN 1 AND 5
            // AND C1 = 2" the first AND separates the bounds and the second joins two conditions.
            if (!Accept(Tok::And)) return Fail("expected AND in BETWEEN", Peek().pos);
            if (!Operand(hi)) return false;
            out = Add({Op::Between, 0, lhs, lo, hi});
            // Wrapping in Not keeps an undecided BETWEEN undecided.
            if (negate) out = Add({Op::Not, 0, out, -1, -1});
            return true;
        }
        Op op;
        switch (Peek().kind)
        {
        case Tok::Eq:
            op = Op::Eq;
            break;
        case Tok::Ne:
            op = Op::Ne;
            break;
        case Tok::Lt:
            op = Op::Lt;
            break;
        case Tok::Le:
            op = Op::Le;
            break;
        case Tok::Gt:
            op = Op::Gt;
            break;
        case Tok::Ge:
            op = Op::Ge;
            break;
        default:
            return Fail("expected a comparison", Peek().pos);
        }
        // Stepping past the operator only now lets the error above point at the offending token.
        ++m_at;
        int32_t rhs = -1;
        if (!Operand(rhs)) return false;
        out = Add({op, 0, lhs, rhs, -1});
        return true;
    }

    std::string_view m_text;
    SqlFilter& m_out;
    std::string& m_error;
    std::vector<Token> m_tokens;
    size_t m_at = 0;
};

std::optional<SqlFilter> SqlFilter::Parse(std::string_view text, std::string& error)
{
    error.clear();
    if (text.size() > kMaxLength)
    {
        error = "filter longer than " + std::to_string(kMaxLength) + " characters";
        return std::nullopt;
    }
    SqlFilter f;
    FilterParser p(text, f, error);
    if (!p.Run()) return std::nullopt;
    return f;
}

// Returns false for a column the room lacks. The presence bit must be tested first: an unset
// column stores 0, so "C3 = 0" would otherwise match rooms without C3.
bool SqlFilter::Operand(int32_t node, const FilterColumns& columns, int64_t& out) const
{
    const Node& n = m_nodes[size_t(node)];
    if (n.op == Op::Literal)
    {
        out = n.value;
        return true;
    }
    if (!(columns.present & (1u << n.value))) return false;
    out = columns.value[size_t(n.value)];
    return true;
}

SqlFilter::Truth SqlFilter::Eval(int32_t node, const FilterColumns& columns) const
{
    LEXICLAW_ASSERT(node >= 0 && size_t(node) < m_nodes.size(), "a filter node outside the parsed tree");
    const Node& n = m_nodes[size_t(node)];
    auto truth = [](bool b) { return b ? Truth::True : Truth::False; };
    switch (n.op)
    {
    case Op::And:
    {
        // False on either side decides an AND even if the other is Unknown. With C1 missing, "C0 =
        // 1 AND C1 = 2" is False for C0 = 5 but Unknown for C0 = 1; a NOT around it matches only
        // in the first case.
        Truth l = Eval(n.a, columns);
        if (l == Truth::False) return Truth::False;
        Truth r = Eval(n.b, columns);
        if (r == Truth::False) return Truth::False;
        return l == Truth::True && r == Truth::True ? Truth::True : Truth::Unknown;
    }
    case Op::Or:
    {
        // The mirror of And: one True decides, whatever the other side is.
        Truth l = Eval(n.a, columns);
        if (l == Truth::True) return Truth::True;
        Truth r = Eval(n.b, columns);
        if (r == Truth::True) return Truth::True;
        return l == Truth::False && r == Truth::False ? Truth::False : Truth::Unknown;
    }
    case Op::Not:
    {
        Truth t = Eval(n.a, columns);
        // Unknown stays Unknown, so a room without C0 matches neither "C0 = 1" nor "NOT C0 = 1".
        return t == Truth::Unknown ? t : truth(t == Truth::False);
    }
    case Op::Between:
    {
        int64_t v, lo, hi;
        if (!Operand(n.a, columns, v) || !Operand(n.b, columns, lo) || !Operand(n.c, columns, hi))
            return Truth::Unknown;
        // Both ends are included. Bounds in reverse order, as in "BETWEEN 5 AND 1", hold for no
        // value.
        return truth(v >= lo && v <= hi);
    }
    case Op::Column:
    case Op::Literal:
        LEXICLAW_ASSERT(false, "a bare column or number as a whole condition; the parser lets none through");
        return Truth::Unknown;
    default:
        break;
    }
    // Only the six comparisons get here, and they share the fetching of two operands.
    int64_t l, r;
    if (!Operand(n.a, columns, l) || !Operand(n.b, columns, r)) return Truth::Unknown;
    switch (n.op)
    {
    case Op::Eq:
        return truth(l == r);
    case Op::Ne:
        return truth(l != r);
    case Op::Lt:
        return truth(l < r);
    case Op::Le:
        return truth(l <= r);
    case Op::Gt:
        return truth(l > r);
    case Op::Ge:
        return truth(l >= r);
    default:
        LEXICLAW_ASSERT(false, "a filter operator the evaluator does not know");
        return Truth::Unknown;
    }
}

bool SqlFilter::Matches(const FilterColumns& columns) const
{
    // The empty filter is settled before Eval, which needs a valid node index.
    return m_root < 0 || Eval(m_root, columns) == Truth::True;
}

} // namespace engine::net
