#pragma once

class Database;

// Creates every table of the service in an empty database.
void createSchema(Database& db);
