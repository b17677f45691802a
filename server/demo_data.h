#pragma once

#include <string>

class Database;

// Fills an empty database (schema included) with a company's data, always the same for the
// same choice: a fixed seed drives every draw, so tests and demonstrations can rely on it.
class DemoData {
public:
    enum class Size { Demo, LargeCompany };

    // The manager's password is hashed here and never stored in the clear; passwordFromEnvironment
    // only records where it came from, so later starts can say how to sign in.
    // A large company has `clients` clients, as many cards and a fifth as many operations.
    static void create(Database& db, Size size, const std::string& adminPassword, bool passwordFromEnvironment,
                       int clients = largeCompanyClients);

    // Adds a group whose members each hold a card of the group (the first clients, one card each,
    // more than one when the group has more cards than the company has clients): a collector's
    // round to try the collection sheet on.
    static void addCollectionGroup(Database& db, int cards);

    static constexpr int largeCompanyClients = 10000;
    static constexpr const char* collectionGroupName = "Tontine des vendeuses du marché d’Agoè";

    // Iterations of PBKDF2 for the demo manager (the count is stored with each hash).
    static constexpr int passwordIterations = 60000;
};
