/*
 * Keeps one process-wide delay, five seconds until setNoticeDelay changes it, and supplies the
 * fixed waiting text.
 */
#include "slow_link.h"

namespace slow_link {

namespace {

std::chrono::milliseconds delay{5000};

}

std::chrono::milliseconds noticeDelay()
{
    return delay;
}

void setNoticeDelay(std::chrono::milliseconds value)
{
    delay = value;
}

QString notice()
{
    return QStringLiteral("Connexion lente… toujours en attente du serveur.");
}

}
