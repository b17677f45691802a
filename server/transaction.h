#pragma once

class Database;

// Takes the write lock at once (BEGIN IMMEDIATE) and rolls back unless committed, so a failed
// request leaves no half-written change behind.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    Database& db;
    bool done = false;
};
