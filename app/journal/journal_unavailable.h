#pragma once

#include <QString>

#include <stdexcept>

// The journal cannot be written (disk full, file locked or out of reach): the write it was asked to
// record is not sent. `reason` is a French phrase for the manager.
class JournalUnavailable : public std::runtime_error {
public:
    explicit JournalUnavailable(QString reason) : std::runtime_error(reason.toStdString()), reason(std::move(reason)) {}

    // "Journal indisponible : <reason>".
    QString message() const { return QStringLiteral("Journal indisponible : ") + reason; }

    const QString reason;
};
