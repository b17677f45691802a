/*
 * Builds the whole SQLite schema in one SQL script, passed to the database in a single call.
 * Clients, groups and cards come first. Operations record movements on cards, while direct loans
 * and their repayments are kept apart from card balances. Sessions and web links hold sign-in
 * state, with expiry times as integers, whereas business dates are text. CHECK, UNIQUE and NOT
 * NULL constraints repeat the main rules of the service code, so a row that breaks one is refused
 * by SQLite whichever code writes it. The status and type words listed here must stay the same as
 * those the service writes and compares.
 */
#include "schema.h"

#include "database.h"

// Amounts are whole FCFA (INTEGER): the franc has no smaller coin in use, and integers keep the
// books exact. A loan's percentage rate is the only fractional money figure (REAL).
void createSchema(Database& db)
{
    // None of the statements says IF NOT EXISTS, so a database that already holds one of these
    // tables makes the script fail. Client codes and admin e-mails compare without regard to ASCII
    // letter case: once AB12 exists, ab12 is a duplicate, while admin user names stay
    // case-sensitive. In sessions and web_links, user_id has no REFERENCES clause, because the
    // role decides whether it points to clients or admins. The two-column indexes start with
    // client_id and go on with the date, which suits listing one client's rows in date order.
    // SQLite enforces REFERENCES only on connections where foreign_keys is switched on.
    db.execute(R"sql(
CREATE TABLE meta (
    key   TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE clients (
    id         INTEGER PRIMARY KEY,
    code       TEXT NOT NULL UNIQUE COLLATE NOCASE,
    alias      TEXT,
    first_name TEXT NOT NULL,
    last_name  TEXT NOT NULL,
    phone      TEXT
);
CREATE TABLE admins (
    id                  INTEGER PRIMARY KEY,
    username            TEXT NOT NULL UNIQUE,
    email               TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_salt       BLOB NOT NULL,
    password_hash       BLOB NOT NULL,
    password_iterations INTEGER NOT NULL CHECK (password_iterations > 0)
);
CREATE TABLE tontine_groups (
    id        INTEGER PRIMARY KEY,
    name      TEXT NOT NULL,
    leader_id INTEGER REFERENCES clients(id)
);
CREATE TABLE group_members (
    group_id  INTEGER NOT NULL REFERENCES tontine_groups(id),
    client_id INTEGER NOT NULL REFERENCES clients(id),
    PRIMARY KEY (group_id, client_id)
) WITHOUT ROWID;
CREATE INDEX group_members_by_client ON group_members(client_id);
-- A card belongs to one client (client_id); a group card also has group_id, and every member
-- of that group may use it. The group's leader is its client_id.
CREATE TABLE cards (
    id                    INTEGER PRIMARY KEY,
    code                  TEXT NOT NULL UNIQUE,
    name                  TEXT NOT NULL,
    client_id             INTEGER NOT NULL REFERENCES clients(id),
    group_id              INTEGER REFERENCES tontine_groups(id),
    balance               INTEGER NOT NULL DEFAULT 0 CHECK (balance >= 0),
    mise                  INTEGER NOT NULL,
    position              INTEGER NOT NULL,
    card_count            INTEGER NOT NULL,
    configured_card_count INTEGER NOT NULL,
    account_type          TEXT NOT NULL,
    periodicite_mise      TEXT NOT NULL
);
CREATE INDEX cards_by_client ON cards(client_id);
CREATE INDEX cards_by_group ON cards(group_id);
CREATE TABLE operations (
    id         INTEGER PRIMARY KEY,
    type       TEXT NOT NULL CHECK (type IN ('DEPOT', 'RETRAIT', 'PRET')),
    amount     INTEGER NOT NULL CHECK (amount > 0),
    interest   INTEGER NOT NULL DEFAULT 0 CHECK (interest >= 0),
    client_id  INTEGER NOT NULL REFERENCES clients(id),
    card_id    INTEGER NOT NULL REFERENCES cards(id),
    status     TEXT NOT NULL CHECK (status IN ('EN_ATTENTE', 'VALIDEE', 'REJETEE')),
    created_at TEXT NOT NULL,
    operator   TEXT NOT NULL,
    decided_at TEXT,
    decided_by TEXT
);
CREATE INDEX operations_by_client ON operations(client_id, created_at);
CREATE INDEX operations_by_date ON operations(created_at);
CREATE TABLE direct_loans (
    id              INTEGER PRIMARY KEY,
    code            TEXT NOT NULL UNIQUE,
    client_id       INTEGER NOT NULL REFERENCES clients(id),
    principal       INTEGER NOT NULL CHECK (principal > 0),
    opening_fee     INTEGER NOT NULL CHECK (opening_fee >= 0),
    interest_mode   TEXT NOT NULL CHECK (interest_mode IN ('FIXE', 'POURCENTAGE')),
    interest_value  REAL NOT NULL CHECK (interest_value >= 0),
    interest_amount INTEGER NOT NULL CHECK (interest_amount >= 0),
    contract_date   TEXT NOT NULL,
    due_date        TEXT NOT NULL,
    notes           TEXT,
    status          TEXT NOT NULL CHECK (status IN ('EN_COURS', 'REMBOURSE')),
    created_at      TEXT NOT NULL,
    created_by      TEXT NOT NULL
);
CREATE INDEX direct_loans_by_client ON direct_loans(client_id, contract_date);
CREATE TABLE repayments (
    id          INTEGER PRIMARY KEY,
    loan_id     INTEGER NOT NULL REFERENCES direct_loans(id),
    amount      INTEGER NOT NULL CHECK (amount > 0),
    date        TEXT NOT NULL,
    reference   TEXT NOT NULL UNIQUE,
    recorded_by TEXT NOT NULL
);
CREATE INDEX repayments_by_loan ON repayments(loan_id);
-- Session and web-link tokens are kept only as their SHA-256 digest.
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    role       TEXT NOT NULL CHECK (role IN ('client', 'admin')),
    user_id    INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
CREATE TABLE web_links (
    token_hash TEXT PRIMARY KEY,
    role       TEXT NOT NULL,
    user_id    INTEGER NOT NULL,
    expires_at INTEGER NOT NULL
);
)sql");
}
