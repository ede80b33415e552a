/*
 * Builds the table list from one template row per table. Each row binds the table type's FILE_NAME
 * to captureless lambdas that read, create and delete the context member named by a
 * pointer-to-member.
 */
#include "game/SavedTables.h"

#include "game/AppContext.h"
#include "game/BestTimes.h"
#include "game/UserList.h"

namespace {

// The row of a table the context holds in member.
template <class Table, Table* AppContext::*member>
constexpr SavedTable Row()
{
    return {Table::FILE_NAME, [](const AppContext& ctx) -> RecordFile* { return ctx.*member; },
            [](AppContext& ctx) { ctx.*member = new Table(); },
            [](AppContext& ctx) {
                // The member is set to null after delete, so a later in() reports no table.
                delete (ctx.*member);
                ctx.*member = nullptr;
            }};
}

constexpr SavedTable TABLES[] = {
    Row<UserList, &AppContext::userList>(),
    Row<BestTimes, &AppContext::bestTimes>(),
};

} // namespace

std::span<const SavedTable> SavedTables() { return TABLES; }
