#pragma once

#include <stdexcept>
#include <string>

// A refusal the client may show: an HTTP status and a French sentence, sent as {"error": message}.
class ServiceError : public std::runtime_error {
public:
    ServiceError(int status, const std::string& message) : std::runtime_error(message), status(status) {}

    int status;
};
