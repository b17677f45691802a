#include "toolkit_translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace toolkit_translation {

namespace {

const char* const translatorName = "toolkitTranslation";

}

QString locate(const QString& shippedFolder)
{
    // The copy shipped with the program first: on Windows the toolkit's folder is the one of the
    // machine that built it, which the user's machine does not have.
    for (const QString& folder : {shippedFolder, QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

bool install(const QString& shippedFolder)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    if (application->findChild<QTranslator*>(QString::fromLatin1(translatorName), Qt::FindDirectChildrenOnly))
        return true;
    const QString path = locate(shippedFolder);
    auto* translator = new QTranslator(application);
    translator->setObjectName(QString::fromLatin1(translatorName));
    if (path.isEmpty() || !translator->load(path) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

}
