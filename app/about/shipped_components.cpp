#include "shipped_components.h"

#include <QCoreApplication>
#include <QDir>

namespace shipped_components {

QString programVersion()
{
    return QStringLiteral(SAVO_VODARIZ_VERSION_TEXT);
}

QString serviceAddress()
{
    return QStringLiteral(SAVO_VODARIZ_BASE_URL);
}

QList<AboutComponent> components()
{
    // id, name, version, licence, licence file: written by cmake/Components.cmake.
    static const AboutComponent table[] = {
#include "about/components_table.inc"
    };
    QList<AboutComponent> rows;
    // A relative licence file lies beside the program.
    const QDir programFolder(QCoreApplication::applicationDirPath());
    for (AboutComponent row : table) {
        if (QDir::isRelativePath(row.textFile))
            row.textFile = programFolder.filePath(row.textFile);
        rows.append(std::move(row));
    }
    return rows;
}

AboutContents aboutContents()
{
    return {programVersion(), serviceAddress(), components()};
}

}
