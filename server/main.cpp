// The reference tontine service: HTTP + JSON on a loopback address, data in SQLite.
#include "database.h"
#include "demo_data.h"
#include "statement.h"
#include "tontine_service.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

// Demo data set for a local test service only: this password is public, printed at start, and
// meant to be replaced through the environment whenever the service is shown to anyone.
constexpr const char* demoAdminPassword = "demo1234";
constexpr const char* passwordVariable = "TONTINE_DEMO_ADMIN_PASSWORD";

struct Options {
    std::string host = "127.0.0.1";
    int port = 8765;
    std::string database = ":memory:";
    DemoData::Size size = DemoData::Size::Demo;
    int companyClients = DemoData::largeCompanyClients;
    int collectionGroupCards = 0;
    bool printPort = false;
    std::string webUrl = "https://tontine.example.com";
    // The header of a manager's write that makes sending it again safe; empty: none.
    std::string idempotencyHeader;
    // Answers gzipped for the clients that accept it. Off by default: behind a front server that
    // compresses (production's, the tests' nginx), the service answers plain.
    bool gzip = false;
    // Both set: the service speaks https with this certificate chain and key (PEM files).
    std::string tlsCertificate;
    std::string tlsKey;
};

void printUsage(std::ostream& out)
{
    out << "Usage : tontine_server [--host 127.0.0.1] [--port 8765] [--db FICHIER] [--demo | --large-company]\n"
           "                       [--company-size N] [--web-url https://...] [--print-port] [--tls-cert FICHIER --tls-key FICHIER]\n"
           "                       [--idempotency-header NOM] [--gzip]\n"
           "  --host           adresse d’écoute, de bouclage uniquement (127.0.0.1, ::1, localhost)\n"
           "  --port           port TCP ; 0 choisit un port libre\n"
           "  --db             fichier SQLite, créé avec les données choisies s’il est vide ou absent\n"
           "                   (sans cette option, une base en mémoire, neuve à chaque démarrage)\n"
           "  --demo           données de démonstration (par défaut)\n"
           "  --large-company  10 000 clients, 10 000 cartes, 2 000 opérations\n"
           "  --company-size   une grande entreprise de N clients (de 100 à 1 000 000), N cartes, N/5 opérations\n"
           "  --collection-group N  ajoute aux données créées un groupe de N cartes (de 1 à 10 000), une par membre\n"
           "  --web-url        adresse du site Web remise aux utilisateurs connectés\n"
           "  --print-port     écrit « PORT <n> » sur la sortie standard une fois à l’écoute\n"
           "  --tls-cert       certificat du service (PEM, chaîne comprise) : le service parle https\n"
           "  --tls-key        clé privée de ce certificat (PEM)\n"
           "  --idempotency-header NOM  une écriture du responsable portant cet en-tête n’est faite qu’une fois par\n"
           "                   clé : la même requête renvoyée reçoit la première réponse, une autre requête de même\n"
           "                   clé est refusée (422), comme une requête dont la première est en cours (409)\n"
           "  --gzip           réponses compressées (gzip) pour les clients qui l’acceptent, comme derrière le\n"
           "                   serveur frontal de la production\n"
           "Le mot de passe du responsable de démonstration vient de "
        << passwordVariable << " (sinon " << demoAdminPassword << ").\n";
}

bool isLoopback(const std::string& host)
{
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::optional<Options> parseOptions(int argc, char** argv)
{
    Options options;
    bool sizeChosen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::cerr << "tontine_server : valeur manquante après " << argument << "\n";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        if (argument == "--help" || argument == "-h") {
            printUsage(std::cout);
            std::exit(0);
        } else if (argument == "--host") {
            const auto host = value();
            if (!host)
                return std::nullopt;
            options.host = *host == "localhost" ? "127.0.0.1" : *host;
            if (!isLoopback(options.host)) {
                std::cerr << "tontine_server : « " << *host
                          << " » n’est pas une adresse de bouclage ; le service n’écoute qu’en local.\n";
                return std::nullopt;
            }
        } else if (argument == "--port") {
            const auto port = value();
            if (!port)
                return std::nullopt;
            if (port->empty() || port->size() > 5 || port->find_first_not_of("0123456789") != std::string::npos
                || std::stoi(*port) > 65535) {
                std::cerr << "tontine_server : port invalide « " << *port << " ».\n";
                return std::nullopt;
            }
            options.port = std::stoi(*port);
        } else if (argument == "--db") {
            const auto path = value();
            if (!path)
                return std::nullopt;
            if (path->empty()) {
                std::cerr << "tontine_server : chemin de base de données vide.\n";
                return std::nullopt;
            }
            options.database = *path;
        } else if (argument == "--demo" || argument == "--large-company" || argument == "--company-size") {
            const auto size = argument == "--demo" ? DemoData::Size::Demo : DemoData::Size::LargeCompany;
            if (argument == "--company-size") {
                const auto count = value();
                if (!count)
                    return std::nullopt;
                const bool digits = !count->empty() && count->size() <= 7
                                    && count->find_first_not_of("0123456789") == std::string::npos;
                if (!digits || std::stoi(*count) < 100 || std::stoi(*count) > 1000000) {
                    std::cerr << "tontine_server : taille d’entreprise invalide « " << *count
                              << " » (de 100 à 1 000 000 clients).\n";
                    return std::nullopt;
                }
                options.companyClients = std::stoi(*count);
            }
            if (sizeChosen && size != options.size) {
                std::cerr << "tontine_server : --demo exclut --large-company et --company-size.\n";
                return std::nullopt;
            }
            options.size = size;
            sizeChosen = true;
        } else if (argument == "--collection-group") {
            const auto count = value();
            if (!count)
                return std::nullopt;
            const bool digits =
                !count->empty() && count->size() <= 5 && count->find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoi(*count) < 1 || std::stoi(*count) > 10000) {
                std::cerr << "tontine_server : taille de groupe invalide « " << *count << " » (de 1 à 10 000 cartes).\n";
                return std::nullopt;
            }
            options.collectionGroupCards = std::stoi(*count);
        } else if (argument == "--tls-cert" || argument == "--tls-key") {
            const auto path = value();
            if (!path)
                return std::nullopt;
            if (path->empty()) {
                std::cerr << "tontine_server : chemin vide après " << argument << ".\n";
                return std::nullopt;
            }
            (argument == "--tls-cert" ? options.tlsCertificate : options.tlsKey) = *path;
        } else if (argument == "--idempotency-header") {
            const auto name = value();
            if (!name)
                return std::nullopt;
            const bool token =
                !name->empty()
                && name->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-")
                       == std::string::npos;
            if (!token) {
                std::cerr << "tontine_server : nom d’en-tête invalide « " << *name << " ».\n";
                return std::nullopt;
            }
            options.idempotencyHeader = *name;
        } else if (argument == "--gzip") {
            options.gzip = true;
        } else if (argument == "--print-port") {
            options.printPort = true;
        } else if (argument == "--web-url") {
            auto url = value();
            if (!url)
                return std::nullopt;
            while (!url->empty() && url->back() == '/')
                url->pop_back();
            const bool scheme = url->rfind("https://", 0) == 0 || url->rfind("http://", 0) == 0;
            bool clean = true;
            for (const char c : *url)
                clean = clean && static_cast<unsigned char>(c) > ' ' && c != '?' && c != '#' && c != 0x7f;
            if (!scheme || !clean || url->find("://") + 3 >= url->size()) {
                std::cerr << "tontine_server : adresse Web invalide « " << *url << " ».\n";
                return std::nullopt;
            }
            options.webUrl = *url;
        } else {
            std::cerr << "tontine_server : option inconnue « " << argument << " ».\n";
            printUsage(std::cerr);
            return std::nullopt;
        }
    }
    if (options.tlsCertificate.empty() != options.tlsKey.empty()) {
        std::cerr << "tontine_server : --tls-cert et --tls-key vont ensemble.\n";
        return std::nullopt;
    }
    return options;
}

std::optional<std::string> metaValue(Database& db, const char* key)
{
    Statement find = db.prepare("SELECT value FROM meta WHERE key = ?1");
    find.bind(1, key);
    return find.step() ? std::optional<std::string>(find.text(0)) : std::nullopt;
}

// Creates the data on first start; later starts keep what the file holds.
void prepareDatabase(Database& db, const Options& options)
{
    if (db.isEmpty()) {
        const char* fromEnvironment = std::getenv(passwordVariable);
        const bool useEnvironment = fromEnvironment && *fromEnvironment;
        DemoData::create(db, options.size, useEnvironment ? fromEnvironment : demoAdminPassword, useEnvironment,
                         options.companyClients);
        if (options.collectionGroupCards > 0)
            DemoData::addCollectionGroup(db, options.collectionGroupCards);
        std::cout << "Base créée avec les données "
                  << (options.size == DemoData::Size::Demo ? "de démonstration" : "d’une grande entreprise") << " ("
                  << (options.database == ":memory:" ? "en mémoire" : options.database) << ").\n";
        return;
    }
    std::optional<std::string> version;
    try {
        version = metaValue(db, "schema_version");
    } catch (const std::exception&) {
        // No meta table: not one of our databases.
    }
    if (version != "1")
        throw std::runtime_error("« " + options.database + " » n’est pas une base de ce service.");
    std::cout << "Base existante reprise (" << options.database << ", données « "
              << metaValue(db, "data_set").value_or("?") << " »).\n";
}

void printSignIns(Database& db)
{
    Statement client = db.prepare("SELECT code FROM clients ORDER BY id LIMIT 1");
    Statement admin = db.prepare("SELECT username, email FROM admins ORDER BY id LIMIT 1");
    std::cout << "Comptes de démonstration :\n";
    if (client.step())
        std::cout << "  Client : code " << client.text(0) << "\n";
    if (admin.step()) {
        std::cout << "  Responsable : identifiant " << admin.text(0) << " (ou " << admin.text(1) << "), ";
        // A password chosen through the environment is never echoed.
        if (metaValue(db, "admin_password_source") == "default")
            std::cout << "mot de passe " << demoAdminPassword << "\n";
        else
            std::cout << "mot de passe : la valeur de " << passwordVariable << " à la création de la base\n";
    }
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = parseOptions(argc, argv);
    if (!options)
        return 2;

    // SIGINT and SIGTERM are taken by one waiting thread (below); every other thread, the HTTP
    // server's pool included, inherits this mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    try {
        Database db(options->database);
        prepareDatabase(db, *options);

        TontineService service(db, options->webUrl, options->idempotencyHeader, options->gzip);
        const bool secure = !options->tlsCertificate.empty();
        std::unique_ptr<httplib::Server> listening;
        if (secure) {
            auto tls = std::make_unique<httplib::SSLServer>(options->tlsCertificate.c_str(), options->tlsKey.c_str());
            if (!tls->is_valid())
                throw std::runtime_error("certificat « " + options->tlsCertificate + " » ou clé « " + options->tlsKey
                                         + " » illisible, ou qui ne vont pas ensemble");
            listening = std::move(tls);
        } else {
            listening = std::make_unique<httplib::Server>();
        }
        httplib::Server& server = *listening;
        // The library's default asks for a shared port, so a second service on a port already
        // served would start and take part of its connections. A restarted service may still
        // reuse the address of one that has just ended.
        server.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        });
        // An answer leaves in more than one write (head, then body): without this, a client on a
        // kept-alive connection waits for the delayed acknowledgement of the first before the rest.
        server.set_tcp_nodelay(true);
        service.install(server);

        int port = options->port;
        if (port == 0) {
            port = server.bind_to_any_port(options->host);
            if (port <= 0)
                throw std::runtime_error("aucun port libre sur " + options->host);
        } else if (!server.bind_to_port(options->host, port)) {
            throw std::runtime_error("écoute impossible sur " + options->host + ":" + std::to_string(port)
                                     + " (port déjà utilisé ?)");
        }

        printSignIns(db);
        const std::string shownHost =
            options->host.find(':') != std::string::npos ? "[" + options->host + "]" : options->host;
        std::cout << "Service à l’écoute sur " << (secure ? "https://" : "http://") << shownHost << ":" << port
                  << " (Ctrl+C pour arrêter)\n";
        if (options->printPort)
            std::cout << "PORT " << port << "\n";
        std::cout.flush();

        std::mutex stateMutex;
        std::condition_variable stateChanged;
        bool finished = false;
        std::thread signalWaiter([&] {
            int received = 0;
            sigwait(&stopSignals, &received);
            std::unique_lock lock(stateMutex);
            // stop() does nothing before the accept loop has started, so repeat it until the
            // loop has ended.
            while (!finished) {
                server.stop();
                stateChanged.wait_for(lock, std::chrono::milliseconds(50));
            }
        });

        const bool listened = server.listen_after_bind();
        {
            std::lock_guard lock(stateMutex);
            finished = true;
        }
        stateChanged.notify_all();
        // Wakes the waiter when the loop ended without a signal; otherwise this one stays blocked
        // and pending, which is harmless.
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
        signalWaiter.join();
        if (!listened)
            throw std::runtime_error("le service s’est arrêté sur une erreur");
        std::cout << "Service arrêté.\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "tontine_server : " << error.what() << "\n";
        return 1;
    }
}
