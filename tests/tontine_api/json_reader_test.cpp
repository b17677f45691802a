/*
 * Feeds short JSON texts to the reader and checks the resulting values, the failures it raises and
 * the texts it hands back. Table rows give a text and its expected reading; each row is parsed
 * afresh, so rows share nothing. Json::parse() is tested first through kinds, equality and
 * lookups, then for how long values last and what a reading leaves behind for the next. The last
 * two tests turn to json_read, where the text of a list found by memberText() serves as the
 * measure for checkedListText(), which checks the same list piece by piece.
 */
#include "tontine_api/failures.h"
#include "tontine_api/json.h"
#include "tontine_api/json_read.h"

#include <QTest>

#include <optional>
#include <string>

// The reader of answers: what each value reads as, how values compare, and where a member's text
// stands in the answer it came from.
class JsonReaderTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order declared and calls each `_data` slot before the test
    // of the same name, which then runs once per row. A renamed test must keep its `_data` partner
    // in step, or it runs without its rows.
    void kinds_data();
    void kinds();
    void equality_data();
    void equality();
    void readsThatDoNotFit();
    void valuesOutliveTheirAnswer();
    void readInPlaceOrCopied();
    void answersReadOneAfterAnother();
    void memberText_data();
    void memberText();
    void listReadInPieces_data();
    void listReadInPieces();
};

namespace {

// Sums up a parsed text in one word or phrase, so that a row can state type and value together.
// Only FormatFailure becomes an outcome; any other exception leaves the function and fails the
// test.
QString kindOf(const QByteArray& text)
{
    try {
        const Json value = Json::parse(std::string_view(text.constData(), size_t(text.size())));
        if (value.is_null())
            return QStringLiteral("null");
        if (value.is_boolean())
            return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        // Asked before the signed case, so that a value above the signed range is fetched as
        // quint64. It must answer no for what still fits: 9223372036854775807 is expected as
        // "integer", one more as "unsigned".
        if (value.is_number_unsigned())
            return QStringLiteral("unsigned ") + QString::number(value.get<quint64>());
        if (value.is_number_integer())
            return QStringLiteral("integer ") + QString::number(value.get<qint64>());
        // Seventeen significant digits tell any two doubles apart, and 'g' drops trailing zeros,
        // so 5000.0 comes out as "real 5000".
        if (value.is_number_float())
            return QStringLiteral("real ") + QString::number(value.get<double>(), 'g', 17);
        if (value.is_string())
            return QStringLiteral("text ") + QString::fromStdString(value.get<std::string>());
        if (value.is_array())
            return QStringLiteral("list of %1").arg(value.size());
        // What matched no case above is taken for an object; its size counts members, not distinct
        // keys, so {"a":1,"a":2} gives 2.
        return QStringLiteral("object of %1").arg(value.size());
    } catch (const FormatFailure&) {
        return QStringLiteral("format");
    }
}

}

// clang-format off
void JsonReaderTest::kinds_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("kind");
    QTest::newRow("integer") << QByteArray("-42") << "integer -42";
    QTest::newRow("real with .0") << QByteArray("5000.0") << "real 5000";
    QTest::newRow("exponent is a real") << QByteArray("1E2") << "real 100";
    QTest::newRow("largest signed") << QByteArray("9223372036854775807") << "integer 9223372036854775807";
    QTest::newRow("beyond signed") << QByteArray("9223372036854775808") << "unsigned 9223372036854775808";
    QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << "unsigned 18446744073709551615";
    // This is 2^64, one more than quint64 holds. The reader falls back to the nearest double
    // instead of refusing the text or wrapping to 0.
    QTest::newRow("beyond 64 bits is a real") << QByteArray("18446744073709551616") << "real 1.8446744073709552e+19";
    QTest::newRow("below signed is a real") << QByteArray("-9223372036854775809") << "real -9.2233720368547758e+18";
    QTest::newRow("long integer in a list") << QByteArray(R"(["100000000000000000000000", 100000000000000000000000])") << "list of 2";
    // Beyond the largest double, about 1.8e308: the text is refused, not read as infinity.
    QTest::newRow("real out of range") << QByteArray("1e400") << "format";
    // The fallback for long integers must not excuse the rest of the text: 01 has a leading zero,
    // which JSON forbids, so the whole list is refused.
    QTest::newRow("long integer beside a broken number") << QByteArray("[100000000000000000000000, 01]") << "format";
    QTest::newRow("text unescaped") << QByteArray(R"("\u00c9pargne \" ·")") << "text Épargne \" ·";
    QTest::newRow("empty object") << QByteArray(" {} ") << "object of 0";
    QTest::newRow("repeated keys are all members") << QByteArray(R"({"a":1,"a":2})") << "object of 2";
    // The explicit length keeps the NUL and the blank after it. Without it the array would end at
    // the NUL and the row would test a plain {}, which reads well.
    QTest::newRow("NUL after the value") << QByteArray("{}\0 ", 4) << "format";
    QTest::newRow("nothing") << QByteArray("") << "format";
    QTest::newRow("two values") << QByteArray("1 2") << "format";
}
// clang-format on

void JsonReaderTest::kinds()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, kind);
    QCOMPARE(kindOf(text), kind);
}

// clang-format off
void JsonReaderTest::equality_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<bool>("equal");
    QTest::newRow("an integer and the same real") << QByteArray("7") << QByteArray("7.0") << true;
    QTest::newRow("an integer and another real") << QByteArray("7") << QByteArray("7.5") << false;
    QTest::newRow("signed and unsigned of one value") << QByteArray("[9223372036854775807]") << QByteArray("[9223372036854775807]") << true;
    // Both have the same 64 bits when stored as integers, so a comparison that ignored the sign
    // would call them equal.
    QTest::newRow("largest unsigned and -1") << QByteArray("18446744073709551615") << QByteArray("-1") << false;
    QTest::newRow("a number and its text") << QByteArray("7") << QByteArray(R"("7")") << false;
    QTest::newRow("same members, same order") << QByteArray(R"({"a":1,"b":[true,null]})") << QByteArray(R"({ "a" : 1.0, "b" : [ true , null ] })") << true;
    // Equality follows the order of the members, so two objects that differ only in that order are
    // different values.
    QTest::newRow("same members, other order") << QByteArray(R"({"a":1,"b":2})") << QByteArray(R"({"b":2,"a":1})") << false;
    QTest::newRow("a list one longer") << QByteArray("[1,2]") << QByteArray("[1,2,3]") << false;
    QTest::newRow("escaped and plain text") << QByteArray(R"("\u0041")") << QByteArray(R"("A")") << true;
}
// clang-format on

void JsonReaderTest::equality()
{
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(bool, equal);
    // The strings made here die at the end of each statement, so the comparisons below also need
    // values that stand without their source text.
    const Json a = Json::parse(left.toStdString());
    const Json b = Json::parse(right.toStdString());
    QCOMPARE(a == b, equal);
    // Each row has its kinds on one side only, such as integer left and real right; the swapped
    // comparison covers the other side.
    QCOMPARE(b == a, equal);
    // What a value writes out reads back as the same value.
    QVERIFY(Json::parse(a.dump()) == a);
}

// Reading a member of what is not an object, or an element of what is not a list, gives null or
// nothing; only the checked forms fail.
void JsonReaderTest::readsThatDoNotFit()
{
    // The repeated "id" shows two views of one object: a lookup gives the first, 7, while items()
    // below lists both members in the order of the text.
    const Json answer = Json::parse(R"({"id":7,"id":8,"cards":[{"id":1},2],"name":"x"})");
    QCOMPARE(answer["id"].get<int>(), 7);
    QVERIFY(answer["missing"].is_null());
    QVERIFY(!answer.find("missing"));
    // Lookups can be chained without checks: "name" holds a text, so asking it for a member gives
    // null.
    QVERIFY(answer["name"]["id"].is_null());
    QVERIFY(answer["name"].elements().empty());
    QCOMPARE(answer["name"].size(), size_t(0));
    QVERIFY(answer["name"].begin() == answer["name"].end());
    QVERIFY(Json().is_null());
    QCOMPARE(Json().dump(), std::string("null"));
    QCOMPARE(answer["cards"].at(size_t(1)).get<int>(), 2);
    // The list has two elements, so index 2 is the first past the end; at() throws there.
    QVERIFY_THROWS_EXCEPTION(TypeFailure, answer["cards"].at(size_t(2)));
    QVERIFY_THROWS_EXCEPTION(TypeFailure, answer.at("missing"));
    QVERIFY_THROWS_EXCEPTION(TypeFailure, answer["name"].get<double>());
    // A number is not turned into text on request: get() fails when the stored kind does not fit.
    QVERIFY_THROWS_EXCEPTION(TypeFailure, answer["id"].get<std::string>());
    QVERIFY_THROWS_EXCEPTION(TypeFailure, json_read::requireList(answer, "name"));
    std::vector<std::string> keys;
    for (const Json::Member& member : answer.items())
        keys.emplace_back(member.key);
    QCOMPARE(keys, (std::vector<std::string>{"id", "id", "cards", "name"}));
}

// A value taken from an answer keeps the answer's parsed form alive on its own, also once the
// answer and the text it was read from are gone (the screens hold records long after the read).
void JsonReaderTest::valuesOutliveTheirAnswer()
{
    // Declared outside the block, so that both outlive `answer` and `text`, which are destroyed at
    // its end.
    Json card;
    std::vector<Json> cards;
    {
        std::string text = R"({"cards":[{"id":3,"code":"A12"},{"id":4,"code":"B7"}]})";
        const Json answer = Json::parse(text);
        cards = json_read::requireList(answer, "cards").elements();
        card = cards.back();
        // Overwrites the characters at the same length, so a value still looking into this text
        // would show x's below instead of "B7".
        text.assign(text.size(), 'x');
    }
    QCOMPARE(card["code"].get<std::string>(), std::string("B7"));
    QCOMPARE(cards.front()["id"].get<qint64>(), qint64(3));
}

// Reads one text twice, first with its length alone, then with the buffer's capacity told as well.
// Knowing of the spare room must not change the value.
void JsonReaderTest::readInPlaceOrCopied()
{
    QByteArray text = R"({"clients":[{"id":1,"name":"Awa"}],"n":2.5})";
    const Json copied = Json::parse(std::string_view(text.constData(), size_t(text.size())));
    // Leaves room for at least 64 bytes past the text. The buffer may move here, so the view is
    // built anew for the second reading, and `copied` must not depend on the old place.
    text.reserve(text.size() + 64);
    const Json inPlace = Json::parse(std::string_view(text.constData(), size_t(text.size())), size_t(text.capacity()));
    QVERIFY(copied == inPlace);
    // Checked against a fixed text, since two readings wrong in the same way would still be equal.
    // dump() writes no blanks and keeps the members in order.
    QCOMPARE(inPlace.dump(), std::string(R"({"clients":[{"id":1,"name":"Awa"}],"n":2.5})"));
}

// The reader reuses its working memory from one answer to the next (a text over 8 MiB gets its
// own): what was read before stays as it was, and a refused text spoils nothing after it.
void JsonReaderTest::answersReadOneAfterAnother()
{
    const Json first = Json::parse(R"({"clients":[{"id":1,"name":"Awa"},{"id":2,"name":"Kofi"}]})");
    std::string large = R"({"cards":[)";
    // Goes past 8 MiB to reach the case with memory of its own: at 33 bytes a card, 9 MiB takes
    // about 286,000 of them.
    while (large.size() < 9 * 1024 * 1024)
        large += R"({"id":12345,"code":"CARTE-0001"},)";
    // Closes the list without a trailing comma. Its code differs from all the others, so finding
    // "fin" at the back proves the reading got to the end.
    large += R"({"id":-1,"code":"fin"}]})";
    const Json big = Json::parse(large);
    QVERIFY_THROWS_EXCEPTION(FormatFailure, Json::parse(R"({"id":1,)"));
    // Correctly closed, but 600 levels deep where 512 are allowed, so it is refused for depth
    // alone.
    QVERIFY_THROWS_EXCEPTION(FormatFailure, Json::parse(std::string(600, '[') + std::string(600, ']')));
    const Json second = Json::parse(R"({"id":2.5,"name":"Ama"})");
    // `first` is looked at only now, after a large reading, two refusals and another small one,
    // any of which could have overwritten it.
    QCOMPARE(first.dump(), std::string(R"({"clients":[{"id":1,"name":"Awa"},{"id":2,"name":"Kofi"}]})"));
    QCOMPARE(second.dump(), std::string(R"({"id":2.5,"name":"Ama"})"));
    const std::vector<Json> cards = big["cards"].elements();
    QCOMPARE(cards.back()["code"].get<std::string>(), std::string("fin"));
    QCOMPARE(cards.front()["id"].get<int>(), 12345);
    QCOMPARE(Json::parse(large)["cards"].size(), cards.size());
}

// clang-format off
void JsonReaderTest::memberText_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("the only member") << QByteArray(R"({"cards":[{"id":1}]})") << QByteArray("cards") << QByteArray(R"([{"id":1}])");
    // The view runs from the opening bracket to the closing one: blanks between those stay, while
    // the line breaks and blanks around them are left out.
    QTest::newRow("spaces kept inside, trimmed around") << QByteArray("{ \"cards\" :\n [ {\"id\" : 1} ] \r\n}\n") << QByteArray("cards") << QByteArray("[ {\"id\" : 1} ]");
    QTest::newRow("after other members") << QByteArray(R"({"ok":true,"n":{"a":[1]},"cards":[2]})") << QByteArray("cards") << QByteArray("[2]");
    QTest::newRow("before other members") << QByteArray(R"({"cards":[1,[2]],"count":2})") << QByteArray("cards") << QByteArray("[1,[2]]");
    // Brackets inside a text must not count, nor an escaped quote end it. In "\\" the backslash is
    // itself escaped, so the next quote does close the text.
    QTest::newRow("brackets and quotes inside texts") << QByteArray(R"({"cards":["]}\"{[","\\"],"x":1})") << QByteArray("cards") << QByteArray(R"(["]}\"{[","\\"])");
    QTest::newRow("escaped key") << QByteArray(R"({"x":0,"c\u0061rds":[3],"y":0})") << QByteArray("cards") << QByteArray("[3]");
    // Must agree with the lookup by key, which also takes the first, or the text would belong to
    // another value than the one read.
    QTest::newRow("repeated key: the first, as read") << QByteArray(R"({"cards":[1],"cards":[2]})") << QByteArray("cards") << QByteArray("[1]");
    QTest::newRow("a scalar before") << QByteArray(R"({"n":-1.5e3,"cards":[]})") << QByteArray("cards") << QByteArray("[]");
    QTest::newRow("long integer kept as written") << QByteArray(R"({"cards":[100000000000000000000000]})") << QByteArray("cards") << QByteArray("[100000000000000000000000]");
    QTest::newRow("absent") << QByteArray(R"({"groups":[]})") << QByteArray("cards") << QByteArray();
}
// clang-format on

void JsonReaderTest::memberText()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, text);
    const std::string_view whole(answer.constData(), size_t(answer.size()));
    // memberText() gets the text and the value parsed from it; the two must belong together.
    const Json object = Json::parse(whole);
    const std::optional<std::string_view> found =
        json_read::memberText(whole, object, std::string_view(key.constData(), size_t(key.size())));
    // An absent member is compared as an empty array. This cannot hide a found one, as no JSON
    // value has an empty text.
    QCOMPARE(found ? QByteArray(found->data(), qsizetype(found->size())) : QByteArray(), text);
    // The text reads as the value the answer holds under the key.
    if (found)
        QVERIFY(Json::parse(*found) == object[std::string_view(key.constData(), size_t(key.size()))]);
}

// clang-format off
void JsonReaderTest::listReadInPieces_data()
{
    // Each answer is checked with pieces of one element and of several; `pieced` says whether the
    // pieces must take it (a sound text in the usual form), where the whole reading is the judge.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("pieced");
    // 512 levels at most, the object and the list included.
    const QByteArray deep = QByteArray(510, '[') + QByteArray(510, ']');
    // With the object and the list around it this makes 513 levels, one too many, though the
    // element alone would pass. The pieces must therefore count the levels that enclose them.
    const QByteArray tooDeep = QByteArray(511, '[') + QByteArray(511, ']');
    // The comma and bracket in "a,b]" belong to a text, so the list must be neither cut nor ended
    // there.
    QTest::newRow("cards among other members") << QByteArray(R"({"ok":true,"cards":[{"id":1,"t":"a,b]"},{"id":2},[3,{}],"x",null],"n":{"a":[1]}})") << true;
    QTest::newRow("blanks everywhere") << QByteArray(" {\n \"cards\" :\t[ 1 ,\r\n 2 , {\"a\" : [ ] } ] \n} \n") << true;
    QTest::newRow("empty list") << QByteArray(R"({"cards":[ ]})") << true;
    QTest::newRow("brackets and quotes inside texts") << QByteArray(R"({"cards":["]}\"{[","\\",",]"]})") << true;
    QTest::newRow("long integer, read as a real") << QByteArray(R"({"cards":[1,100000000000000000000000,2]})") << true;
    QTest::newRow("as deep as may be") << QByteArray(R"({"cards":[)" + deep + "]}") << true;
    QTest::newRow("one level too deep") << QByteArray(R"({"cards":[1,)" + tooDeep + "]}") << false;
    QTest::newRow("trailing comma") << QByteArray(R"({"cards":[1,2,]})") << false;
    QTest::newRow("empty element") << QByteArray(R"({"cards":[1,,2]})") << false;
    QTest::newRow("leading comma") << QByteArray(R"({"cards":[,1]})") << false;
    QTest::newRow("missing comma") << QByteArray(R"({"cards":[1 2]})") << false;
    // Two sound elements come first, so with the smallest pieces the fault shows only after
    // earlier pieces have passed.
    QTest::newRow("broken element far in") << QByteArray(R"({"cards":[{"a":1},{"a":2},{"a":tru},{"a":4}]})") << false;
    QTest::newRow("bad escape in an element") << QByteArray(R"({"cards":["ok","\x"]})") << false;
    QTest::newRow("not UTF-8 in an element") << QByteArray("{\"cards\":[\"a\",\"\xff\"]}") << false;
    QTest::newRow("NUL in an element") << QByteArray("{\"cards\":[\"a\",\"b\0\"]}", 19) << false;
    QTest::newRow("unclosed list") << QByteArray(R"({"cards":[1,2)") << false;
    QTest::newRow("unclosed object") << QByteArray(R"({"cards":[1,2])") << false;
    QTest::newRow("text after the object") << QByteArray(R"({"cards":[1]} x)") << false;
    // The list itself is sound; the answer is refused for what follows it, so checking must go on
    // to the end of the object.
    QTest::newRow("broken member after") << QByteArray(R"({"cards":[1],"x":})") << false;
    QTest::newRow("not a list") << QByteArray(R"({"cards":{"a":[1]}})") << false;
    QTest::newRow("null") << QByteArray(R"({"cards":null})") << false;
    QTest::newRow("absent") << QByteArray(R"({"groups":[1]})") << false;
    QTest::newRow("not an object") << QByteArray(R"([{"cards":[1]}])") << false;
    // Here false does not mean a bad text: the whole reading takes this answer, with [1] as its
    // list, and the pieces merely decline it.
    QTest::newRow("repeated key: left to the whole reading") << QByteArray(R"({"cards":[1],"cards":[2]})") << false;
    QTest::newRow("escaped key: left to the whole reading") << QByteArray(R"({"c\u0061rds":[3]})") << false;
}
// clang-format on

void JsonReaderTest::listReadInPieces()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, pieced);
    const std::string_view text(answer.constData(), size_t(answer.size()));
    // The whole reading: the answer parsed, its list taken, the list's text.
    std::optional<std::string_view> whole;
    // Any Failure, from a broken text or from "cards" not being a list, leaves `whole` empty,
    // which stands for a refusal. The list returned by requireList() is not needed, only its
    // check.
    try {
        const Json object = json_read::parse(text);
        json_read::requireList(object, "cards");
        whole = json_read::memberText(text, object, "cards");
        QVERIFY(whole);
    } catch (const Failure&) {
    }
    // One byte makes the pieces as small as they get, 8 bytes can group short elements such as 1
    // and 2, and 1 MiB exceeds every row's text, so the list fits one piece. The verdict must not
    // depend on the size.
    for (const std::size_t pieceBytes : {std::size_t(1), std::size_t(8), std::size_t(1) << 20}) {
        const std::optional<std::string_view> inPieces = json_read::checkedListText(text, "cards", pieceBytes);
        // What the pieces take, the whole reading takes, and as the same text.
        if (inPieces) {
            // Checked in one direction only: the pieces may decline what the whole reading takes,
            // but never take what it refuses.
            QVERIFY2(whole, "taken in pieces, refused whole");
            QCOMPARE(QByteArray(inPieces->data(), qsizetype(inPieces->size())),
                     QByteArray(whole->data(), qsizetype(whole->size())));
        }
        QCOMPARE(bool(inPieces), pieced);
    }
}

// Runs the tests without a GUI application. The .moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(JsonReaderTest)
#include "json_reader_test.moc"
