#pragma once
// The filter of the SQL-filtered lobby: our own small grammar over the room's
// lobby-visible columns C0 ... C9, never handed to an SQL engine.
//
//   filter     := or-expr | (empty)
//   or-expr    := and-expr { OR and-expr }
//   and-expr   := not-expr { AND not-expr }
//   not-expr   := NOT not-expr | primary
//   primary    := "(" or-expr ")" | operand cmp operand
//               | operand [NOT] BETWEEN operand AND operand
//   cmp        := "=" | "<>" | "!=" | "<" | "<=" | ">" | ">="
//   operand    := column | integer       column := C0 ... C9   integer := [-]digits
//
// Keywords and column names are case-insensitive. A column the room does not
// have (or holds as a non-integer) is unknown, as NULL is in SQL: a comparison
// with it is neither true nor false, and only a true filter matches.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::net
{

/// The lobby-visible integer columns of one room.
struct FilterColumns
{
    std::array<int64_t, 10> value{};
    uint16_t present = 0; ///< bit i: column Ci holds an integer
    void Set(int i, int64_t v)
    {
        value[size_t(i)] = v;
        present = uint16_t(present | (1u << i));
    }
};

class SqlFilter
{
  public:
    /// Parses `text` (at most 1024 characters, nesting at most 32 deep). On failure
    /// returns nullopt and puts a message naming the position in `error`.
    static std::optional<SqlFilter> Parse(std::string_view text, std::string& error);

    bool Matches(const FilterColumns& columns) const;

  private:
    enum class Op : uint8_t
    {
        Column,
        Literal,
        Eq,
        Ne,
        Lt,
        Le,
        Gt,
        Ge,
        Between,
        And,
        Or,
        Not
    };
    struct Node
    {
        Op op;
        int64_t value = 0; // literal, or column index
        int32_t a = -1, b = -1, c = -1;
    };
    enum class Truth : uint8_t
    {
        False,
        True,
        Unknown
    };
    Truth Eval(int32_t node, const FilterColumns& columns) const;
    bool Operand(int32_t node, const FilterColumns& columns, int64_t& out) const;

    friend class FilterParser;
    std::vector<Node> m_nodes;
    int32_t m_root = -1; // -1: empty filter, matches every room
};

} // namespace engine::net
