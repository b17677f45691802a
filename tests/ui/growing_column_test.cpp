#include "ui/growing_column.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

// A shown scroll area whose column holds a heading, then the growing items, then a footer.
struct ColumnFixture {
    QScrollArea scroll;
    QWidget* holder = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(holder);
    GrowingColumn* growing = nullptr;

    explicit ColumnFixture(int count, int spacing = 0)
    {
        scroll.setWidgetResizable(true);
        column->addWidget(new QLabel(QStringLiteral("heading")));
        column->addWidget(new QLabel(QStringLiteral("footer")));
        std::vector<GrowingColumn::Item> items;
        for (int i = 0; i < count; ++i)
            items.push_back({[i] {
                                 auto* row = new QLabel(QStringLiteral("row %1").arg(i));
                                 row->setFixedHeight(40);
                                 return static_cast<QWidget*>(row);
                             },
                             i == 0 ? spacing : 0});
        growing = new GrowingColumn(&scroll, column, 1, std::move(items));
        scroll.setWidget(holder);
        scroll.resize(300, 400);
    }
    // The texts of the column's widgets, in order.
    QStringList texts() const
    {
        QStringList result;
        for (int i = 0; i < column->count(); ++i)
            if (auto* label = qobject_cast<QLabel*>(column->itemAt(i)->widget()))
                result.append(label->text());
        return result;
    }
};

class GrowingColumnTest : public QObject {
    Q_OBJECT
private slots:
    void buildsAScreenFirstThenGrowsAsTheEndNears()
    {
        ColumnFixture f(200);
        QCOMPARE(f.growing->builtCount(), GrowingColumn::firstCount);
        QCOMPARE(f.texts().first(), QStringLiteral("heading"));
        QCOMPARE(f.texts().last(), QStringLiteral("footer"));
        QCOMPARE(f.texts().at(1), QStringLiteral("row 0"));

        // Shown and painted: less than a screen is left below the first rows, so a batch follows,
        // and no more while a screen is left.
        f.scroll.show();
        QTRY_COMPARE(f.growing->builtCount(), GrowingColumn::firstCount + GrowingColumn::batchCount);
        QTest::qWait(50);
        QCOMPARE(f.growing->builtCount(), GrowingColumn::firstCount + GrowingColumn::batchCount);

        // Scrolling to the end, again and again, brings every row, in order, before the footer.
        QScrollBar* bar = f.scroll.verticalScrollBar();
        for (int round = 0; round < 20 && f.growing->builtCount() < 200; ++round) {
            bar->setValue(bar->maximum());
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.growing->builtCount(), 200);
        const QStringList texts = f.texts();
        QCOMPARE(texts.size(), 202);
        for (int i = 0; i < 200; ++i)
            QCOMPARE(texts.at(i + 1), QStringLiteral("row %1").arg(i));
        QCOMPARE(texts.last(), QStringLiteral("footer"));
    }

    void aShortListIsWholeAtOnceWithItsSpacing()
    {
        ColumnFixture f(5, 30);
        QCOMPARE(f.growing->builtCount(), 5);
        QCOMPARE(f.texts().size(), 7);
        // The first row's extra room sits between the heading and it.
        QVERIFY(f.column->itemAt(1)->spacerItem());
        QCOMPARE(f.column->itemAt(1)->sizeHint().height(), 30);
    }

    void aHiddenColumnDoesNotGrow()
    {
        ColumnFixture f(200);
        f.scroll.show();
        QTRY_COMPARE(f.growing->builtCount(), GrowingColumn::firstCount + GrowingColumn::batchCount);
        f.scroll.hide();
        QScrollBar* bar = f.scroll.verticalScrollBar();
        bar->setValue(bar->maximum());
        QTest::qWait(50);
        QCOMPARE(f.growing->builtCount(), GrowingColumn::firstCount + GrowingColumn::batchCount);
    }
};

QTEST_MAIN(GrowingColumnTest)
#include "growing_column_test.moc"
