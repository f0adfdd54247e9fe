// The strict property reader: values of the wrong type and keys the object
// should not hold are refused, in the words of the reader using it.

#include "platform/forms/Properties.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace orvex::forms;

namespace {

// Another reader's wording, as a report layout words its faults.
class LayoutFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The first two texts word a property's name inside a sentence and the whole sentence for an
// unknown key. The function throws: where is the reader's label and what the finished sentence, so
// E1 and a wrong size give: Layout: E1: "size" must be a number.
const TProps::TWording Quoted{QStringLiteral("\"%1\""), QStringLiteral("unknown property \"%1\""),
                              [](const QString& where, const QString& what) {
                                  throw LayoutFault(("Layout: " + where + ": " + what).toStdString());
                              }};

// Text that does not parse, or is not an object, gives an empty object, so a slip in a case's JSON
// shows up as keys not found.
QJsonObject Json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

// Catches Error alone. An exception of another type passes through and fails the test, so each
// wording must throw its own type.
template <class Error>
std::string ErrorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

// One read is run under both wordings, the library's own and Quoted, with the message expected
// from each.
struct Case {
    const char* json;
    std::function<void(TProps&)> read;
    const char* resourceMessage;
    const char* quotedMessage;
};

TEST(PropertiesTest, EachReaderKeepsItsOwnWords)
{
    const Case cases[] = {
        {R"({"size": "big"})", [](TProps& p) { p.Number("size"); }, "E1: property size must be a number",
         R"(Layout: E1: "size" must be a number)"},
        {R"({"bold": 1})", [](TProps& p) { p.Bool("bold"); }, "E1: property bold must be true or false",
         R"(Layout: E1: "bold" must be true or false)"},
        {R"({"caption": 3})", [](TProps& p) { p.String("caption"); }, "E1: property caption must be a text",
         R"(Layout: E1: "caption" must be a text)"},
        {R"({"items": ["a", 2]})", [](TProps& p) { p.Strings("items"); }, "E1: property items must be a list of texts",
         R"(Layout: E1: "items" must be a list of texts)"},
        {R"({"align": "justify"})", [](TProps& p) { p.Choice("align", {QStringLiteral("left")}); },
         R"(E1: property align must be one of left, not "justify")",
         R"(Layout: E1: "align" must be one of left, not "justify")"},
        // Read or not, a key outside the list is refused.
        {R"({"caption": "x", "capton": "y"})",
         [](TProps& p) {
             // Reading capton succeeds, as it holds a text; Only then refuses it because its list
             // has just caption.
             p.String("capton");
             p.Only({"caption"});
         },
         "E1: unknown property capton", R"(Layout: E1: unknown property "capton")"},
        // A key nobody read is refused; a nested object is worded as its owner.
        {R"({"font": {"size": 8, "sise": 9}})",
         [](TProps& p) {
             // The nested reader takes over p's wording and carries the label "E1 font". Since
             // font was taken, p.Refuse() passes, and the error comes from f.Refuse(), because
             // sise was never read.
             TProps f = p.Nested(p.Take("font").toObject(), p.Where() + QStringLiteral(" font"));
             f.Number("size");
             p.Refuse();
             f.Refuse();
         },
         "E1 font: unknown property sise", R"(Layout: E1 font: unknown property "sise")"},
    };
    for (const Case& c : cases) {
        // The reader is built inside the lambda, so each run starts with no key marked as read.
        EXPECT_EQ(ErrorOf<EResourceError>([&] {
                      TProps p(Json(c.json), QStringLiteral("E1"));
                      c.read(p);
                  }),
                  c.resourceMessage)
            << c.json;
        EXPECT_EQ(ErrorOf<LayoutFault>([&] {
                      TProps p(Json(c.json), QStringLiteral("E1"), Quoted);
                      c.read(p);
                  }),
                  c.quotedMessage)
            << c.json;
    }
}

TEST(PropertiesTest, MissingKeysGiveTheDefaultAndPresentOnesTheirValue)
{
    TProps p(Json(R"({"width": 120.5, "visible": false, "caption": "Sair", "items": ["a", "b"]})"),
             QStringLiteral("B1"));
    // The fraction is dropped: 120.5 gives 120, not 121 or the default.
    EXPECT_EQ(p.Int("width", 7), 120);
    EXPECT_EQ(p.Int("height", 7), 7);
    EXPECT_FALSE(p.Bool("visible", true));
    EXPECT_TRUE(p.Bool("enabled", true));
    EXPECT_EQ(p.String("caption"), QStringLiteral("Sair"));
    EXPECT_EQ(p.String("hint", QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_EQ(p.Strings("items"), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Choice answers with the index in the list; align is absent, so the default index 1 comes
    // back.
    EXPECT_EQ(p.Choice("align", {QStringLiteral("left"), QStringLiteral("right")}, 1), 1);
    // All four keys in the object have been read. Asking for absent ones, such as height, adds
    // nothing to the unused list.
    EXPECT_TRUE(p.Unused().isEmpty());
    EXPECT_NO_THROW(p.Refuse());
}

} // namespace
