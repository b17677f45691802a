#include "assets.h"

namespace assets {

namespace {
QString assetFolder = QStringLiteral("data/assets");
}

void setFolder(const QString& folder)
{
    assetFolder = folder;
}

QString folder()
{
    return assetFolder;
}

QString path(const QString& relative)
{
    return assetFolder + u'/' + relative;
}

}
