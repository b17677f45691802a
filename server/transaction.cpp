#include "transaction.h"

#include "database.h"

Transaction::Transaction(Database& db) : db(db)
{
    db.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!done) {
        try {
            db.execute("ROLLBACK");
        } catch (...) {
            // SQLite has already rolled back after the error that brought us here.
        }
    }
}

void Transaction::commit()
{
    db.execute("COMMIT");
    done = true;
}
