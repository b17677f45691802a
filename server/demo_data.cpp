#include "demo_data.h"

#include "calendar.h"
#include "crypto.h"
#include "database.h"
#include "schema.h"
#include "statement.h"
#include "transaction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// splitmix64: tiny, and the same sequence on every compiler and library (std distributions
// are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Inclusive bounds.
    std::int64_t between(std::int64_t low, std::int64_t high)
    {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

    bool chance(int percent) { return between(1, 100) <= percent; }

    template <typename T> const T& pick(const std::vector<T>& items)
    {
        return items[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(items.size()) - 1))];
    }

private:
    std::uint64_t state;
};

struct Scale {
    int clients;
    int groups;
    int cards;
    int operations;
    int pendingOperations;
    int loans;
};

constexpr Scale demoScale{40, 5, 58, 320, 14, 16};

// At 10 000 clients: 300 groups, 2 000 operations (60 pending) and 400 loans; other sizes scale
// the groups, operations and loans with the clients.
Scale largeScale(int clients)
{
    return {clients, std::max(1, clients * 3 / 100), clients, std::max(100, clients / 5),
            60,      std::max(20, clients / 25)};
}

const std::vector<std::string> firstNames = {
    "Afi",   "Kossi", "Ama",      "Komlan",   "Akossiwa", "Yao",        "Adjoa",   "Kodjo",    "Essi",      "Mawuli",
    "Abla",  "Edem",  "Aïcha",    "Moussa",   "Fatou",    "Ibrahim",    "Mariam",  "Sékou",    "Awa",       "Ousmane",
    "Marie", "Jean",  "Brigitte", "Serge",    "Rose",     "Pascal",     "Élodie",  "Koffi",    "Yawa",      "Dodji",
    "Séna",  "Kafui", "Aminata",  "Boubacar", "Delali",   "Nafissatou", "Germain", "Clémence", "Théophile", "Honorine"};

const std::vector<std::string> lastNames = {"Mensah",    "Agbodjan", "Kouassi",    "Koné",    "Traoré",  "Diallo",
                                            "Ouédraogo", "Amoussou", "Houngbo",    "Adjovi",  "Lawson",  "Dossou",
                                            "Gbaguidi",  "Akakpo",   "Kpodar",     "Tchalla", "Sanogo",  "Coulibaly",
                                            "Kaboré",    "Zinsou",   "Hounkpatin", "Dégbé",   "Afanou",  "Ahadji",
                                            "Sossou",    "Attiogbé", "Kodjovi",    "Ayivi",   "Djossou", "Fiagan"};

const std::vector<std::string> aliases = {"Maman Pagne",  "Tonton Garage", "Da Akassa", "Fofo Taxi",
                                          "Dada Couture", "Mama Poisson",  "Le Boss",   "Sœur Bénie",
                                          "Papa Ignames", "Tata Beignets", "Yovo",      "Mami Savon",
                                          "Grand Frère",  "La Patronne",   "Zém",       "Djidjolé"};

const std::vector<std::string> groupNames = {"Tontine des commerçantes du Grand Marché", "Groupe Solidarité Bè",
                                             "Association des couturières d’Adidogomé", "Tontine Espoir de Tokoin",
                                             "Groupe des zémidjans de Hédzranawoé"};

const std::vector<std::string> quarters = {"Bè",    "Tokoin",      "Adidogomé", "Hédzranawoé",  "Agoè",
                                           "Kégué", "Nyékonakpoè", "Amoutiévé", "Kodjoviakopé", "Baguida"};

const std::vector<std::string> collectors = {"Kossi Agbodjan", "Yawa Lawson", "Edem Akakpo", "admin"};

struct CardKind {
    const char* name;
    const char* periodicity;
    std::vector<std::int64_t> stakes;
};

const std::vector<CardKind> cardKinds = {{"Carnet épargne journalière", "Journalière", {200, 500, 1000}},
                                         {"Carnet épargne hebdomadaire", "Hebdomadaire", {2000, 5000}},
                                         {"Carnet scolarité", "Mensuelle", {10000, 15000, 25000}},
                                         {"Carnet fête de fin d’année", "Journalière", {300, 500}},
                                         {"Carnet projet commerce", "Hebdomadaire", {5000, 10000}}};

const std::vector<std::string> loanNotes = {"Achat de stock de pagnes", "Réparation du moto-taxi", "Frais de scolarité",
                                            "Ouverture d’une buvette"};

struct Card {
    std::int64_t id;
    std::int64_t ownerIndex;
    std::int64_t groupIndex; // -1 for a card of one client
    std::int64_t mise;
    std::int64_t balance = 0;
};

std::string format(const char* pattern, std::int64_t number)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, static_cast<long long>(number));
    return text;
}

// Moments are local wall-clock times counted in seconds from 1970-01-01 00:00.
std::string dateTimeText(std::int64_t seconds)
{
    const std::int64_t inDay = seconds % 86400;
    char time[16];
    std::snprintf(time, sizeof time, "T%02lld:%02lld:%02lld", static_cast<long long>(inDay / 3600),
                  static_cast<long long>(inDay / 60 % 60), static_cast<long long>(inDay % 60));
    return calendar::dateFromDays(seconds / 86400) + time;
}

std::int64_t roundedAmount(double value)
{
    return std::llround(value); // halves away from zero
}

void insertMeta(Database& db, const char* key, const std::string& value)
{
    db.prepare("INSERT INTO meta (key, value) VALUES (?1, ?2)").bind(1, key).bind(2, value).run();
}

void insertAdmin(Database& db, const std::string& password)
{
    const std::vector<unsigned char> salt = crypto::randomBytes(16);
    db.prepare("INSERT INTO admins (username, email, password_salt, password_hash, password_iterations) "
               "VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, "admin")
        .bind(2, "admin@savo-vodariz.test")
        .bind(3, salt)
        .bind(4, crypto::pbkdf2(password, salt, DemoData::passwordIterations))
        .bind(5, DemoData::passwordIterations)
        .run();
}

std::string phoneNumber(Random& random)
{
    char text[32];
    std::snprintf(text, sizeof text, "+228 9%lld %02lld %02lld %02lld", static_cast<long long>(random.between(0, 9)),
                  static_cast<long long>(random.between(0, 99)), static_cast<long long>(random.between(0, 99)),
                  static_cast<long long>(random.between(0, 99)));
    return text;
}

void insertClients(Database& db, Random& random, const Scale& scale)
{
    Statement insert =
        db.prepare("INSERT INTO clients (id, code, alias, first_name, last_name, phone) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (int i = 0; i < scale.clients; ++i) {
        std::string first = firstNames[static_cast<std::size_t>(i) % firstNames.size()];
        std::string last = random.pick(lastNames);
        std::optional<std::string> alias;
        if (random.chance(60))
            alias = random.pick(aliases);
        if (i == 0) {
            last = "Mensah";
            alias = "Maman Afi";
        }
        std::optional<std::string> phone;
        if (i == 0 || random.chance(92))
            phone = phoneNumber(random);
        insert.reset();
        insert.bind(1, static_cast<std::int64_t>(i + 1))
            .bind(2, format("CL-%04lld", i + 1))
            .bind(3, alias)
            .bind(4, first)
            .bind(5, last)
            .bind(6, phone)
            .run();
    }
}

// Returns the members (client indexes) of each group; the first member leads the group.
std::vector<std::vector<std::int64_t>> insertGroups(Database& db, Random& random, const Scale& scale)
{
    std::vector<std::vector<std::int64_t>> members(static_cast<std::size_t>(scale.groups));
    Statement insertGroup = db.prepare("INSERT INTO tontine_groups (id, name, leader_id) VALUES (?1, ?2, ?3)");
    Statement insertMember = db.prepare("INSERT INTO group_members (group_id, client_id) VALUES (?1, ?2)");
    for (int g = 0; g < scale.groups; ++g) {
        std::vector<std::int64_t>& group = members[static_cast<std::size_t>(g)];
        // The first client belongs to two groups, so the demonstration shows group cards.
        if (g == 0 || g == 2)
            group.push_back(0);
        const std::int64_t size = random.between(5, 8);
        while (static_cast<std::int64_t>(group.size()) < size) {
            const std::int64_t candidate = random.between(1, scale.clients - 1);
            if (std::find(group.begin(), group.end(), candidate) == group.end())
                group.push_back(candidate);
        }
        const std::string name = static_cast<std::size_t>(g) < groupNames.size()
                                     ? groupNames[static_cast<std::size_t>(g)]
                                     : "Tontine " + random.pick(quarters) + format(" n° %lld", g + 1);
        insertGroup.reset();
        insertGroup.bind(1, static_cast<std::int64_t>(g + 1)).bind(2, name).bind(3, group.front() + 1).run();
        for (const std::int64_t client : group) {
            insertMember.reset();
            insertMember.bind(1, static_cast<std::int64_t>(g + 1)).bind(2, client + 1).run();
        }
    }
    return members;
}

std::vector<Card> planCards(Random& random, const Scale& scale, const std::vector<std::vector<std::int64_t>>& groups)
{
    std::vector<Card> cards;
    const int individual = scale.cards - scale.groups;
    for (int k = 0; k < individual; ++k)
        cards.push_back({k + 1, k % scale.clients, -1, 0});
    for (int g = 0; g < scale.groups; ++g)
        cards.push_back({individual + g + 1, groups[static_cast<std::size_t>(g)].front(), g, 0});
    for (Card& card : cards)
        card.mise = card.groupIndex < 0 ? random.pick(random.pick(cardKinds).stakes) : random.between(1, 5) * 5000;
    return cards;
}

void insertCards(Database& db, Random& random, const std::vector<Card>& cards)
{
    Statement insert =
        db.prepare("INSERT INTO cards (id, code, name, client_id, group_id, balance, mise, position, card_count, "
                   "configured_card_count, account_type, periodicite_mise) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                   "?10, ?11, ?12)");
    for (const Card& card : cards) {
        const bool group = card.groupIndex >= 0;
        std::string name = "Carnet de groupe";
        std::string periodicity = "Hebdomadaire";
        if (!group) {
            // The stake was drawn from one kind; give the card the first kind that offers it.
            const auto kind = std::find_if(cardKinds.begin(), cardKinds.end(), [&](const CardKind& k) {
                return std::find(k.stakes.begin(), k.stakes.end(), card.mise) != k.stakes.end();
            });
            name = kind->name;
            periodicity = kind->periodicity;
        }
        const std::int64_t configured = random.chance(70) ? 12 : 0;
        insert.reset();
        insert.bind(1, card.id)
            .bind(2, format("CA-%04lld", card.id))
            .bind(3, name)
            .bind(4, card.ownerIndex + 1)
            .bind(5, group ? std::optional<std::int64_t>(card.groupIndex + 1) : std::nullopt)
            .bind(6, card.balance)
            .bind(7, card.mise)
            .bind(8, random.between(1, 31))
            .bind(9, random.between(1, configured > 0 ? configured : 8))
            .bind(10, configured)
            .bind(11, group ? "Tontine de groupe" : "Épargne individuelle")
            .bind(12, periodicity)
            .run();
    }
}

// Operations in time order. Balances follow the validated ones, so each card's balance is the
// sum of its history; the most recent operations still await a decision.
void insertOperations(Database& db, Random& random, const Scale& scale, std::vector<Card>& cards,
                      const std::vector<std::vector<std::int64_t>>& groups)
{
    const std::int64_t firstDay = calendar::daysFromCivil(2024, 1, 2);
    const std::int64_t lastDay = calendar::daysFromCivil(2026, 12, 10);
    std::vector<std::int64_t> moments;
    for (int i = 0; i < scale.operations; ++i)
        moments.push_back(random.between(firstDay, lastDay) * 86400 + random.between(7 * 3600, 18 * 3600));
    std::sort(moments.begin(), moments.end());

    Statement insert =
        db.prepare("INSERT INTO operations (type, amount, interest, client_id, card_id, status, created_at, operator, "
                   "decided_at, decided_by) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    for (int i = 0; i < scale.operations; ++i) {
        const bool pending = i >= scale.operations - scale.pendingOperations;
        // The last two concern the first client: a deposit on the first card and a withdrawal on
        // the second (the first client's second card follows one card for every client).
        const int individual = scale.cards - scale.groups;
        const std::size_t secondCard = scale.clients < individual ? static_cast<std::size_t>(scale.clients) : 0;
        Card& card = i == scale.operations - 1   ? cards[0]
                     : i == scale.operations - 2 ? cards[secondCard]
                                                 : cards[static_cast<std::size_t>(random.between(0, scale.cards - 1))];
        const std::int64_t client =
            card.groupIndex < 0 ? card.ownerIndex : random.pick(groups[static_cast<std::size_t>(card.groupIndex)]);
        std::string type = "DEPOT";
        std::int64_t amount = card.mise * random.between(1, 10);
        std::int64_t interest = 0;
        const std::int64_t roll = random.between(1, 100);
        if (i == scale.operations - 2) {
            // A withdrawal larger than the balance: approving it must be refused.
            type = "RETRAIT";
            amount = card.balance + 100000;
        } else if (i == scale.operations - 1) {
            amount = 5000;
        } else if (roll <= 25 && card.balance >= 2000) {
            type = "RETRAIT";
            amount = std::max<std::int64_t>(500, card.balance * random.between(10, 80) / 100 / 500 * 500);
        } else if (roll > 85) {
            type = "PRET";
            amount = random.between(4, 40) * 5000;
            interest = roundedAmount(static_cast<double>(amount) * static_cast<double>(random.between(5, 10)) / 100.0);
        }
        std::string status = "EN_ATTENTE";
        if (!pending) {
            status = random.chance(8) ? "REJETEE" : "VALIDEE";
            if (status == "VALIDEE")
                card.balance += type == "RETRAIT" ? -amount : amount;
        }
        const std::int64_t moment = moments[static_cast<std::size_t>(i)];
        insert.reset();
        insert.bind(1, type)
            .bind(2, amount)
            .bind(3, interest)
            .bind(4, client + 1)
            .bind(5, card.id)
            .bind(6, status)
            .bind(7, dateTimeText(moment))
            .bind(8, random.pick(collectors))
            .bind(9, pending ? std::nullopt : std::optional<std::string>(dateTimeText(moment + 7200)))
            .bind(10, pending ? std::nullopt : std::optional<std::string>("admin"))
            .run();
    }
    Statement update = db.prepare("UPDATE cards SET balance = ?1 WHERE id = ?2");
    for (const Card& card : cards) {
        update.reset();
        update.bind(1, card.balance).bind(2, card.id).run();
    }
}

struct LoanPlan {
    std::int64_t client;
    std::string contract;
    std::string due;
    std::int64_t principal;
    std::int64_t fee;
    bool percentage;
    double interestValue;
    std::vector<std::int64_t> repayments;
    std::optional<std::string> notes;
};

std::int64_t interestOf(const LoanPlan& loan)
{
    return loan.percentage ? roundedAmount(static_cast<double>(loan.principal) * loan.interestValue / 100.0)
                           : static_cast<std::int64_t>(loan.interestValue);
}

// Cuts a total into parts that add up to it exactly.
std::vector<std::int64_t> split(std::int64_t total, std::int64_t parts)
{
    std::vector<std::int64_t> result;
    for (std::int64_t i = 0; i < parts; ++i)
        result.push_back(total / parts + (i < total % parts ? 1 : 0));
    return result;
}

std::vector<LoanPlan> planLoans(Random& random, const Scale& scale)
{
    std::vector<LoanPlan> loans;
    // The first client has one repaid loan and one running, partly repaid.
    loans.push_back({0, "2025-03-10", "2025-09-10", 150000, 5000, false, 15000, split(165000, 3), std::nullopt});
    loans.push_back(
        {0, "2026-09-01", "2027-03-01", 300000, 5000, true, 10, {50000, 40000}, std::string("Achat de stock de pagnes")});
    const std::int64_t today = calendar::daysFromCivil(2026, 12, 10);
    for (int i = 2; i < scale.loans; ++i) {
        LoanPlan loan;
        loan.client = random.between(1, scale.clients - 1);
        const std::int64_t contract =
            random.between(calendar::daysFromCivil(2024, 1, 5), calendar::daysFromCivil(2026, 11, 30));
        const std::int64_t due = contract + random.between(90, 365);
        loan.contract = calendar::dateFromDays(contract);
        loan.due = calendar::dateFromDays(due);
        loan.principal = random.between(10, 100) * 5000;
        loan.fee = random.pick(std::vector<std::int64_t>{2500, 5000, 5000, 10000});
        loan.percentage = random.chance(50);
        loan.interestValue = loan.percentage ? static_cast<double>(random.between(3, 15))
                                             : static_cast<double>(random.between(1, 10) * 2500);
        if (random.chance(20))
            loan.notes = random.pick(loanNotes);
        const std::int64_t total = loan.principal + interestOf(loan);
        if (due < today && random.chance(70)) {
            loan.repayments = split(total, random.between(2, 4));
        } else {
            const std::int64_t count = random.between(0, 3);
            for (std::int64_t r = 0; r < count; ++r)
                loan.repayments.push_back(total / (count + 2) / 500 * 500 + 500);
        }
        loans.push_back(std::move(loan));
    }
    return loans;
}

void insertLoans(Database& db, Random& random, const Scale& scale)
{
    Statement insertLoan = db.prepare(
        "INSERT INTO direct_loans (id, code, client_id, principal, opening_fee, interest_mode, interest_value, "
        "interest_amount, contract_date, due_date, notes, status, created_at, created_by) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 'admin')");
    Statement insertRepayment = db.prepare("INSERT INTO repayments (id, loan_id, amount, date, reference, recorded_by) "
                                           "VALUES (?1, ?2, ?3, ?4, ?5, 'admin')");
    const std::int64_t today = calendar::daysFromCivil(2026, 12, 10);
    std::int64_t repaymentId = 0;
    std::int64_t loanId = 0;
    for (const LoanPlan& loan : planLoans(random, scale)) {
        ++loanId;
        const std::int64_t interest = interestOf(loan);
        std::int64_t paid = 0;
        for (const std::int64_t amount : loan.repayments)
            paid += amount;
        insertLoan.reset();
        insertLoan.bind(1, loanId)
            .bind(2, format("PD-%05lld", loanId))
            .bind(3, loan.client + 1)
            .bind(4, loan.principal)
            .bind(5, loan.fee)
            .bind(6, loan.percentage ? "POURCENTAGE" : "FIXE")
            .bind(7, loan.interestValue)
            .bind(8, interest)
            .bind(9, loan.contract)
            .bind(10, loan.due)
            .bind(11, loan.notes)
            .bind(12, paid >= loan.principal + interest ? "REMBOURSE" : "EN_COURS")
            .bind(13, loan.contract + "T09:00:00")
            .run();
        // Repayments spread evenly between two weeks after the contract and the due date.
        const std::int64_t first = calendar::daysFromDate(loan.contract) + 14;
        const std::int64_t last = std::max(first, std::min(calendar::daysFromDate(loan.due), today));
        const auto count = static_cast<std::int64_t>(loan.repayments.size());
        for (std::int64_t r = 0; r < count; ++r) {
            ++repaymentId;
            const std::int64_t day = first + (last - first) * (r + 1) / (count + 1);
            insertRepayment.reset();
            insertRepayment.bind(1, repaymentId)
                .bind(2, loanId)
                .bind(3, loan.repayments[static_cast<std::size_t>(r)])
                .bind(4, calendar::dateFromDays(day))
                .bind(5, format("RB-%06lld", repaymentId))
                .run();
        }
    }
}

} // namespace

void DemoData::create(Database& db, Size size, const std::string& adminPassword, bool passwordFromEnvironment, int clients)
{
    const Scale scale = size == Size::Demo ? demoScale : largeScale(clients);
    Random random(size == Size::Demo ? 20240301 : 20240302);
    Transaction transaction(db);
    createSchema(db);
    insertMeta(db, "schema_version", "1");
    insertMeta(db, "data_set", size == Size::Demo ? "demo" : "large-company");
    insertMeta(db, "admin_password_source", passwordFromEnvironment ? "environment" : "default");
    insertAdmin(db, adminPassword);
    insertClients(db, random, scale);
    const auto groups = insertGroups(db, random, scale);
    std::vector<Card> cards = planCards(random, scale, groups);
    insertCards(db, random, cards);
    insertOperations(db, random, scale, cards, groups);
    insertLoans(db, random, scale);
    transaction.commit();
}

void DemoData::addCollectionGroup(Database& db, int cards)
{
    static const std::int64_t stakes[] = {500, 1000, 200, 2000, 5000, 1500};
    Transaction transaction(db);
    const auto next = [&db](const char* sql) {
        Statement find = db.prepare(sql);
        find.step();
        return find.integer(0) + 1;
    };
    const std::int64_t clients = next("SELECT COUNT(*) FROM clients") - 1;
    if (clients < 1 || cards < 1)
        return;
    const std::int64_t groupId = next("SELECT COALESCE(MAX(id), 0) FROM tontine_groups");
    std::int64_t cardId = next("SELECT COALESCE(MAX(id), 0) FROM cards");
    db.prepare("INSERT INTO tontine_groups (id, name, leader_id) VALUES (?1, ?2, 1)")
        .bind(1, groupId)
        .bind(2, collectionGroupName)
        .run();
    Statement member = db.prepare("INSERT INTO group_members (group_id, client_id) VALUES (?1, ?2)");
    for (std::int64_t client = 1; client <= std::min<std::int64_t>(cards, clients); ++client) {
        member.reset();
        member.bind(1, groupId).bind(2, client).run();
    }
    Statement insert =
        db.prepare("INSERT INTO cards (id, code, name, client_id, group_id, balance, mise, position, card_count, "
                   "configured_card_count, account_type, periodicite_mise) VALUES (?1, ?2, 'Carnet de collecte', ?3, "
                   "?4, 0, ?5, ?6, 1, 0, 'Tontine de groupe', 'Journalière')");
    for (int k = 0; k < cards; ++k, ++cardId) {
        insert.reset();
        insert.bind(1, cardId)
            .bind(2, format("CG-%04lld", k + 1))
            .bind(3, k % clients + 1)
            .bind(4, groupId)
            .bind(5, stakes[k % 6])
            .bind(6, static_cast<std::int64_t>(k + 1))
            .run();
    }
    transaction.commit();
}
