#pragma once

#include "json.h"

#include <QByteArray>
#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

// Reads the JSON of the answers. A large answer is read on a worker thread: the window stays
// responsive while a company's list is read (the cards of 100,000 clients, 32 MB, take 60 ms and
// more), and the lists of one screen are read side by side. A small answer is read at once, where
// a thread would cost more than the read itself.
class AnswerReader {
public:
    using Parse = std::function<Json(const QByteArray& text)>;
    // Texts of `awayFrom` bytes and more are read on a worker thread.
    explicit AnswerReader(Parse parse = parseText, qsizetype awayFrom = 1024 * 1024);
    // Ends the reads under way (see endAll).
    ~AnswerReader();
    AnswerReader(const AnswerReader&) = delete;
    AnswerReader& operator=(const AnswerReader&) = delete;

    // The text's value; its failures are the parser's (FormatFailure).
    QCoro::Task<Json> read(QByteArray text);
    // Waits for the reads under way on workers and ends each of them now, as a connection failure:
    // whoever waits for one resumes before this returns, and none resumes later.
    void endAll();

    // The JSON reader's own parse, reading in place when the text has room past its end.
    static Json parseText(const QByteArray& text);

private:
    struct Job;
    class Away;
    void resume(const std::shared_ptr<Job>& job);

    Parse parse;
    qsizetype awayFrom;
    // Lives on the reader's thread: a worker's result comes back through its event queue.
    QObject resumer;
    std::vector<std::shared_ptr<Job>> underWay;
};
