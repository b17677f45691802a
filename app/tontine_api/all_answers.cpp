#include "all_answers.h"

#include <exception>

QCoro::Task<std::vector<Json>> allAnswers(std::vector<QCoro::Task<Json>> requests)
{
    std::vector<Json> answers(requests.size());
    std::exception_ptr failure;
    for (size_t index = 0; index < requests.size(); ++index) {
        try {
            answers[index] = co_await std::move(requests[index]);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answers;
}
