// The repository's query language, as far as the query service answers it:
//
//   SELECT [TOP n] (STATIC | name {, name}) FROM ZT_APPOBJECTS WHERE condition
//       [ORDER BY ZP_ENDTIME [ASC | DESC]]
//
//   condition:  ZP_CUID = 'text'
//             | ZP_CUID IN ('text' {, 'text'})
//             | ZP_INSTANCE_OBJECT = n AND ZP_PARENT_CUID = 'text'   (either order)
//
// Words ignore case; a quote inside a text is written twice. STATIC selects an object's
// whole bag, names select those entries of it. Any other text is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace enterprise::detail {

struct Query {
    enum class Form { ByCuid, ByCuidList, Instances };
    enum class Order { ById, EndTimeAscending, EndTimeDescending };

    Form form = Form::ByCuid;
    // Empty: STATIC, every property.
    std::vector<std::u16string> columns;
    std::optional<std::int64_t> top;
    // ByCuid: one; ByCuidList: the list; Instances: the parent.
    std::vector<std::u16string> cuids;
    std::int64_t instanceFlag = 0;
    Order order = Order::ById;
};

// Why and where (0-based offset in the text) a query was refused.
class QueryRefused : public std::runtime_error {
public:
    QueryRefused(const std::string& reason, std::size_t offset);
    std::size_t offset() const { return m_offset; }

private:
    std::size_t m_offset;
};

Query parseQuery(std::u16string_view text);

}  // namespace enterprise::detail
