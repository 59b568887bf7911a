/*
 * Turns a record into JSON or XML text and back by passing a visitor to its Visit, which hands
 * over members by name and reference. Writers append to a string owned by the caller; readers look
 * each name up in a parsed tree and fill a temporary that replaces the member only on success. The
 * member's type picks the code at compile time and recurses through lists and nested records.
 * Failures travel up as false plus a reason, and the Deserialize functions at the end decide
 * whether one bad field fails the record or goes on the fallback list.
 */
#pragma once
// The record visitors behind Serialization.h: a JSON writer and reader and an XML writer and
// reader, each walking a record through its Visit. Scalars are handled by the out-of-line
// helpers in Serialization.cpp; only the parts that depend on the record type live here.

#include <concepts>
#include <exception>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tech/Serialization.h"

namespace tech::detail {

// Only the name is tested. A type with kTypeName but no Visit still counts as a record and then
// fails to compile inside the writers and readers.
template <class T>
concept RecordType = requires {
    { T::kTypeName } -> std::convertible_to<const char*>;
};

// ---------------------------------------------------------------------------------------------
// Scalar helpers (Serialization.cpp)

void AppendJsonString(std::string& out, std::string_view text);
void AppendXmlText(std::string& out, std::string_view text);
void AppendIndent(std::string& out, int depth);
// "a.b" / "a[3]" paths for error messages.
std::string JoinPath(const std::string& path, const char* name);
std::string IndexPath(const std::string& path, size_t index);

// Parses `text` as JSON within the size and depth limits.
std::optional<nlohmann::json> ParseJsonDocument(std::string_view text, std::string& error);

// The value comes back through a non-const reference, so a field's type must match an overload
// exactly: a double or int16_t member does not compile, rather than being narrowed silently.
bool ReadJsonValue(const nlohmann::json& j, int32_t& out, const std::string& path, std::string& error);
bool ReadJsonValue(const nlohmann::json& j, int64_t& out, const std::string& path, std::string& error);
bool ReadJsonValue(const nlohmann::json& j, bool& out, const std::string& path, std::string& error);
bool ReadJsonValue(const nlohmann::json& j, float& out, const std::string& path, std::string& error);
bool ReadJsonValue(const nlohmann::json& j, std::string& out, const std::string& path, std::string& error);
bool ReadJsonValue(const nlohmann::json& j, DateTime& out, const std::string& path, std::string& error);
// With wantObject the value must be the object of a record, without it the array of a list.
bool ExpectJsonKind(const nlohmann::json& j, bool wantObject, const std::string& path, std::string& error);

// XML element text of a scalar, and back.
std::string XmlText(int32_t v);
std::string XmlText(int64_t v);
std::string XmlText(bool v);
std::string XmlText(float v);
std::string XmlText(DateTime v);
bool ReadXmlText(std::string_view text, int32_t& out, const std::string& path, std::string& error);
bool ReadXmlText(std::string_view text, int64_t& out, const std::string& path, std::string& error);
bool ReadXmlText(std::string_view text, bool& out, const std::string& path, std::string& error);
bool ReadXmlText(std::string_view text, float& out, const std::string& path, std::string& error);
bool ReadXmlText(std::string_view text, std::string& out, const std::string& path, std::string& error);
bool ReadXmlText(std::string_view text, DateTime& out, const std::string& path, std::string& error);

// Element name of a list item of type T.
template <class T>
const char* XmlItemName() {
    // Whatever is not a scalar must bring its own kTypeName. A std::vector has none, so a list of
    // lists does not compile in the XML form, though the JSON functions can nest lists.
    if constexpr (std::is_same_v<T, int32_t>)
        return "int";
    else if constexpr (std::is_same_v<T, int64_t>)
        return "long";
    else if constexpr (std::is_same_v<T, bool>)
        return "boolean";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, std::string>)
        return "string";
    else if constexpr (std::is_same_v<T, DateTime>)
        return "dateTime";
    else
        return T::kTypeName;
}

// ---------------------------------------------------------------------------------------------
// JSON writing

inline void WriteJsonValue(std::string& out, int32_t v) {
    out += std::to_string(v);
}
inline void WriteJsonValue(std::string& out, int64_t v) {
    out += std::to_string(v);
}
inline void WriteJsonValue(std::string& out, bool v) {
    out += v ? "true" : "false";
}
// Widening is exact but shows the float's real value: 0.1f comes out as 0.10000000149011612, while
// 0.5f stays 0.5.
inline void WriteJsonValue(std::string& out, float v) {
    out += FormatJsonFloat(static_cast<double>(v));
}
inline void WriteJsonValue(std::string& out, const std::string& v) {
    AppendJsonString(out, v);
}
inline void WriteJsonValue(std::string& out, DateTime v) {
    AppendJsonString(out, FormatGeneralDateTime(v));
}
// Declared before JsonWriter because Field calls these from a template. For a
// std::vector<int32_t>, argument-dependent lookup searches only namespace std, so an overload
// declared further down would not be found.
template <class T>
void WriteJsonValue(std::string& out, const std::vector<T>& list);
template <RecordType R>
void WriteJsonValue(std::string& out, const R& record);

// Writes the members of one object; the braces come from the caller. Each object needs a writer of
// its own, since first_ decides on the comma, but nested writers share the one output string. Two
// members give "a":1,"b":true with no comma at either end.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}
    template <class T>
    void Field(const char* name, const T& value) {
        Key(name);
        WriteJsonValue(out_, value);
    }
    // Goes through Field so that derived and stored members share one comma state.
    template <class T>
    void Derived(const char* name, const T& value) {
        Field(name, value);
    }

  private:
    void Key(const char* name) {
        if (!first_) out_ += ',';
        first_ = false;
        AppendJsonString(out_, name);
        out_ += ':';
    }
    std::string& out_;
    bool first_ = true;
};

template <class T>
void WriteJsonValue(std::string& out, const std::vector<T>& list) {
    out += '[';
    bool first = true;
    for (auto&& item : list) {
        if (!first) out += ',';
        first = false;
        // Iterating a std::vector<bool> may yield a proxy object instead of a bool, depending on
        // the library. auto&& binds to either, and the cast makes the bool overload the exact
        // match.
        if constexpr (std::is_same_v<T, bool>)
            WriteJsonValue(out, static_cast<bool>(item));
        else
            WriteJsonValue(out, item);
    }
    out += ']';
}

template <RecordType R>
void WriteJsonValue(std::string& out, const R& record) {
    out += '{';
    JsonWriter writer(out);
    // Tested at compile time, so a record without derived values needs no empty VisitDerived.
    if constexpr (requires { record.VisitDerived(writer); }) record.VisitDerived(writer);
    // One Visit serves reading and writing, so it takes the record as non-const; the writer only
    // reads through it.
    const_cast<R&>(record).Visit(writer);
    out += '}';
}

// ---------------------------------------------------------------------------------------------
// JSON reading

template <class T>
bool ReadJsonValue(const nlohmann::json& j, std::vector<T>& out, const std::string& path, std::string& error);
template <RecordType R>
bool ReadJsonValue(const nlohmann::json& j, R& out, const std::string& path, std::string& error);

// With `fallbacks`, a field whose value cannot be read keeps the constructor's value and is
// listed there, and reading goes on with the next field; without, it fails the record. A value is
// only ever assigned whole, so a field that fails is left exactly as it was.
class JsonReader {
  public:
    // Object, path and error are kept as references, so all three must outlive the reader.
    JsonReader(const nlohmann::json& object, const std::string& path, std::string& error,
               std::vector<FieldFallback>* fallbacks = nullptr)
        : object_(object), path_(path), error_(error), fallbacks_(fallbacks) {}
    template <class T>
    void Field(const char* name, T& value) {
        // Visit cannot be stopped halfway, so after a failure the remaining calls arrive here and
        // return at once. The error therefore stays that of the first bad field.
        if (failed_) return;
        // find() on a JSON value that is not an object reports "not found", which would look like
        // a record with all members missing. Callers therefore check the kind before creating a
        // reader.
        auto it = object_.find(name);
        if (it == object_.end()) return;  // missing: the constructor's value stays
        // Collected locally, so that a field that merely falls back leaves the caller's error text
        // alone.
        std::string why;
        if (ReadJsonValue(*it, value, JoinPath(path_, name), why)) return;
        if (fallbacks_) {
            // Lists the member of the record itself, while the reason carries the full path: a bad
            // third item of Levels gives the field "Levels" and a reason about Levels[2].
            fallbacks_->push_back({name, std::move(why)});
        } else {
            error_ = std::move(why);
            failed_ = true;
        }
    }
    template <class T>
    void Derived(const char*, const T&) {}  // derived members are recomputed, never read
    bool ok() const { return !failed_; }

  private:
    const nlohmann::json& object_;
    const std::string& path_;
    std::string& error_;
    std::vector<FieldFallback>* fallbacks_;
    bool failed_ = false;
};

template <class T>
bool ReadJsonValue(const nlohmann::json& j, std::vector<T>& out, const std::string& path,
                   std::string& error) {
    // Must come before size(): a JSON null has size 0 and would otherwise pass as an empty list.
    if (!ExpectJsonKind(j, false, path, error)) return false;
    std::vector<T> items;
    items.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        // Read into a separate variable because an element of a std::vector<bool> cannot be bound
        // to the bool& the reader needs. One bad item drops the whole list and leaves out
        // unchanged.
        T item{};
        if (!ReadJsonValue(j[i], item, IndexPath(path, i), error)) return false;
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

template <RecordType R>
bool ReadJsonValue(const nlohmann::json& j, R& out, const std::string& path, std::string& error) {
    if (!ExpectJsonKind(j, true, path, error)) return false;
    // Starts from the record type's own defaults, not from what out holds. A member missing from a
    // nested object thus gets the nested type's default, even if the enclosing record's
    // constructor had set something else.
    R record{};
    // No fallbacks are passed down, so one bad member fails the whole nested record and the
    // outermost reader lists the field that contains it.
    JsonReader reader(j, path, error);
    record.Visit(reader);
    if (!reader.ok()) return false;
    out = std::move(record);
    return true;
}

// ---------------------------------------------------------------------------------------------
// XML writing

template <class T>
void WriteXmlElement(std::string& out, int depth, const char* name, const T& value);

// depth is that of the members, one more than that of the element around them.
class XmlWriter {
  public:
    XmlWriter(std::string& out, int depth) : out_(out), depth_(depth) {}
    template <class T>
    void Field(const char* name, const T& value) {
        WriteXmlElement(out_, depth_, name, value);
    }
    template <class T>
    void Derived(const char*, const T&) {}

  private:
    std::string& out_;
    int depth_;
};

// The text is inserted as it stands, so the caller must have escaped it. At depth 1, Gold with "5"
// gives two blanks and <Gold>5</Gold>; with empty text it gives <Gold />.
inline void WriteXmlLeaf(std::string& out, int depth, const char* name, std::string_view escapedText) {
    AppendIndent(out, depth);
    out += '<';
    out += name;
    if (escapedText.empty()) {
        out += " />\n";
        return;
    }
    out += '>';
    out += escapedText;
    out += "</";
    out += name;
    out += ">\n";
}

template <class T>
void WriteXmlElement(std::string& out, int depth, const char* name, const T& value) {
    // Strings are picked out first because they also have size() and begin() and would otherwise
    // be taken for a list of characters.
    if constexpr (std::is_same_v<T, std::string>) {
        std::string text;
        AppendXmlText(text, value);
        WriteXmlLeaf(out, depth, name, text);
    } else if constexpr (RecordType<T>) {
        // The members go to a separate string first, because whether the element needs a closing
        // tag is known only after the visit.
        std::string inner;
        XmlWriter writer(inner, depth + 1);
        const_cast<T&>(value).Visit(writer);  // see WriteJsonValue
        if (inner.empty()) {
            WriteXmlLeaf(out, depth, name, {});
            return;
        }
        AppendIndent(out, depth);
        out += '<';
        out += name;
        out += ">\n";
        out += inner;
        AppendIndent(out, depth);
        out += "</";
        out += name;
        out += ">\n";
    } else if constexpr (requires {
                             value.size();
                             value.begin();
                         }) {
        using Item = typename T::value_type;
        // An empty list still gets its element. Left out, it would count as missing when read
        // back, and the constructor's list would return in place of the empty one.
        if (value.empty()) {
            WriteXmlLeaf(out, depth, name, {});
            return;
        }
        AppendIndent(out, depth);
        out += '<';
        out += name;
        out += ">\n";
        for (auto&& item : value) {
            if constexpr (std::is_same_v<Item, bool>)
                WriteXmlElement(out, depth + 1, XmlItemName<Item>(), static_cast<bool>(item));
            else
                WriteXmlElement(out, depth + 1, XmlItemName<Item>(), item);
        }
        AppendIndent(out, depth);
        out += "</";
        out += name;
        out += ">\n";
    } else {
        // Only numbers, booleans and date-times get here; their text holds no markup characters,
        // so it needs no escaping.
        WriteXmlLeaf(out, depth, name, XmlText(value));
    }
}

// ---------------------------------------------------------------------------------------------
// XML reading

template <class T>
bool ReadXmlElement(const pugi::xml_node& node, T& out, const std::string& path, std::string& error);

// `fallbacks` as for JsonReader.
class XmlReader {
  public:
    XmlReader(const pugi::xml_node& node, const std::string& path, std::string& error,
              std::vector<FieldFallback>* fallbacks = nullptr)
        : node_(node), path_(path), error_(error), fallbacks_(fallbacks) {}
    template <class T>
    void Field(const char* name, T& value) {
        if (failed_) return;
        // Gives the first child of that name; later ones with the same name are ignored.
        pugi::xml_node child = node_.child(name);
        if (!child) return;  // missing: the constructor's value stays
        std::string why;
        if (ReadXmlElement(child, value, JoinPath(path_, name), why)) return;
        if (fallbacks_) {
            fallbacks_->push_back({name, std::move(why)});
        } else {
            error_ = std::move(why);
            failed_ = true;
        }
    }
    template <class T>
    void Derived(const char*, const T&) {}
    bool ok() const { return !failed_; }

  private:
    // A light handle into the parsed document, so a copy is cheap but valid only while that
    // document lives.
    pugi::xml_node node_;
    const std::string& path_;
    std::string& error_;
    std::vector<FieldFallback>* fallbacks_;
    bool failed_ = false;
};

template <class T>
bool ReadXmlElement(const pugi::xml_node& node, T& out, const std::string& path, std::string& error) {
    // std::string is excluded from the list branch below because it too has push_back and
    // value_type; it belongs with the scalars. Unlike JSON, there is no kind to check: a list
    // element without matching children reads as an empty list.
    if constexpr (RecordType<T>) {
        T record{};
        XmlReader reader(node, path, error);
        record.Visit(reader);
        if (!reader.ok()) return false;
        out = std::move(record);
        return true;
    } else if constexpr (requires { out.push_back(typename T::value_type{}); } &&
                         !std::is_same_v<T, std::string>) {
        using Item = typename T::value_type;
        T items;
        // Counts matching elements only: with an unknown element between two <int> items, the
        // second is still reported as [1].
        size_t index = 0;
        // Elements of another name are not items of this list; they are skipped like unknown
        // members.
        for (pugi::xml_node child : node.children(XmlItemName<Item>())) {
            Item item{};
            if (!ReadXmlElement(child, item, IndexPath(path, index++), error)) return false;
            items.push_back(std::move(item));
        }
        out = std::move(items);
        return true;
    } else {
        // get() gives "" when the element has no text, so <Name /> reaches ReadXmlText as an empty
        // string, not as a null pointer.
        return ReadXmlText(node.text().get(), out, path, error);
    }
}

bool ParseXmlDocument(std::string_view text, pugi::xml_document& doc, const char* rootName,
                      std::string& error);

}  // namespace tech::detail

namespace tech {

template <class R>
std::string SerializeJson(const R& record) {
    std::string out;
    detail::WriteJsonValue(out, record);
    return out;
}

template <class R>
std::optional<R> DeserializeJson(std::string_view text, std::string* error,
                                 std::vector<FieldFallback>* fallbacks) {
    // Stands in when the caller passes no error string, so the helpers can write a reason without
    // a null check.
    std::string local;
    std::string& err = error ? *error : local;
    // What the JSON library, an allocation or a record's constructor throws as a std::exception
    // becomes a reason in err.
    try {
        std::optional<nlohmann::json> doc = detail::ParseJsonDocument(text, err);
        if (!doc) return std::nullopt;
        R record{};
        if (fallbacks) {
            // Happens only after the text has parsed. When a text is refused before this, the list
            // keeps its earlier contents, so it describes this call only if a record comes back.
            fallbacks->clear();
            const std::string root;  // the reader keeps a reference to its path
            // The reader is used directly here to pass fallbacks, so the kind check of
            // ReadJsonValue has to be repeated. Without it, [1,2] would yield a record made of
            // defaults.
            if (!detail::ExpectJsonKind(*doc, true, root, err)) return std::nullopt;
            detail::JsonReader reader(*doc, root, err, fallbacks);
            record.Visit(reader);
            // No ok() check: with a fallback list the reader does not enter its failed state, and
            // a record comes back even if each of its fields fell back.
            return record;
        }
        // The temporary path lives until the call returns, which is as long as the readers inside
        // refer to it.
        if (!detail::ReadJsonValue(*doc, record, std::string(), err)) return std::nullopt;
        return record;
    } catch (const std::exception& e) {
        err = e.what();
        return std::nullopt;
    }
}

template <class R>
std::string SerializeXml(const R& record) {
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<";
    out += R::kTypeName;
    out +=
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
    std::string inner;
    // The root is written by hand instead of through WriteXmlElement, because it carries the
    // namespace attributes and ends without a line break. Its members therefore start at depth 1.
    detail::XmlWriter writer(inner, 1);
    const_cast<R&>(record).Visit(writer);  // see WriteJsonValue
    if (inner.empty()) {
        out += " />";
        return out;
    }
    out += ">\n";
    out += inner;
    out += "</";
    out += R::kTypeName;
    out += '>';
    return out;
}

template <class R>
std::optional<R> DeserializeXml(std::string_view text, std::string* error,
                                std::vector<FieldFallback>* fallbacks) {
    std::string local;
    std::string& err = error ? *error : local;
    try {
        // Owns the tree that the node handles point into, so it has to outlive the readers below.
        pugi::xml_document doc;
        if (!detail::ParseXmlDocument(text, doc, R::kTypeName, err)) return std::nullopt;
        R record{};
        if (fallbacks) {
            fallbacks->clear();
            const std::string root;  // the reader keeps a reference to its path
            // document_element() skips the XML declaration and gives the root element, whose
            // children are the record's members.
            detail::XmlReader reader(doc.document_element(), root, err, fallbacks);
            record.Visit(reader);
            return record;
        }
        if (!detail::ReadXmlElement(doc.document_element(), record, std::string(), err)) return std::nullopt;
        return record;
    } catch (const std::exception& e) {
        err = e.what();
        return std::nullopt;
    }
}

}  // namespace tech
