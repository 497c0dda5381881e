#pragma once
// The value type of the engine's script language: a GBK text with a one-byte type tag and a flag
// byte that operations carry along. Numbers are kept as their decimal text and converted at each
// operation; the tag of the left operand decides whether an operator works on integers, reals or
// texts (the right operand's tag is never consulted).
//
// Integers are 32-bit and wrap; reals are written with "%f" in the C locale, whatever locale
// the GUI set. Division by zero and INT_MIN / -1 give 0 and INT_MIN with a logged script error.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

enum class ScriptType : std::uint8_t
{
    None = 0,
    Text = 5,
    Integer = 10,
    Boolean = 20, // "TRUE" or "FALSE"
    Real = 30,    // "%f"
    Unsigned = 40,
};

class ScriptValue
{
public:
    ScriptValue() = default;
    ScriptValue(int v, std::uint8_t flag);
    ScriptValue(bool b, std::uint8_t flag);
    ScriptValue(double d, std::uint8_t flag);
    ScriptValue(unsigned u, std::uint8_t flag);

    // Empty text, no type, flag 0.
    ScriptValue& MakeEmpty();

    ScriptType type() const { return m_type; }
    std::uint8_t flag() const { return m_flag; }
    const std::string& text() const { return m_text; }

    void SetType(ScriptType type, std::uint8_t flag);
    void ResetType() { m_type = ScriptType::None; }
    // Sets the tag from the text: Integer for an empty text or digits with an optional leading
    // sign, Real when a '.' is among them, otherwise Text.
    void DetectType();

    std::string Text() const { return m_text; }
    std::int32_t ToInt() const;
    double ToFloat() const;
    // 1 for exactly "TRUE", 0 for exactly "FALSE", else ToInt.
    std::int32_t ToBool() const;
    // The byte at pos, 0 outside the text.
    char CharAt(int pos) const;
    // The first `c` at or after start outside double quotes, or the length when there is none.
    int FindOutsideQuotes(char c, int start) const;

    ScriptValue& Assign(const ScriptValue& v);
    ScriptValue& AssignString(std::string_view s); // tag Text, flag 0
    ScriptValue& AssignText(std::string_view s);   // tag Text, flag kept
    ScriptValue& Append(const ScriptValue& v);     // takes v's tag and flag
    ScriptValue& AppendText(std::string_view s);   // tag Text
    ScriptValue& AppendInt(int v);                 // tag Integer
    ScriptValue& AppendFloat(double d);            // tag Real
    ScriptValue& AppendUInt(unsigned u);           // tag Unsigned

    static ScriptValue Add(const ScriptValue& l, const ScriptValue& r);
    static ScriptValue Sub(const ScriptValue& l, const ScriptValue& r);
    static ScriptValue Mul(const ScriptValue& l, const ScriptValue& r);
    static ScriptValue Div(const ScriptValue& l, const ScriptValue& r);
    // s followed by v's text, tag Text, flag 0.
    static ScriptValue Concat(std::string_view s, const ScriptValue& v);

    static bool Equal(const ScriptValue& l, const ScriptValue& r);
    static bool NotEqual(const ScriptValue& l, const ScriptValue& r) { return !Equal(l, r); }
    static bool Less(const ScriptValue& l, const ScriptValue& r);
    static bool GreaterEqual(const ScriptValue& l, const ScriptValue& r) { return !Less(l, r); }
    bool StrEqual(std::string_view s) const { return m_text == s; }
    bool StrNotEqual(std::string_view s) const { return m_text != s; }
    bool GreaterThanFloat(double d) const { return ToFloat() > d; }

    // The "%f" text of a real in the C locale.
    static std::string FormatReal(double d);
    // The decimal number at the start of a text (leading blanks and a sign allowed), 0 when none.
    static double ParseReal(std::string_view text);

private:
    bool is_integer_kind() const;

    std::string m_text;
    ScriptType m_type { ScriptType::None };
    std::uint8_t m_flag { 0 };
};

// Orders values for maps (ScriptValue::Less).
struct ScriptValueLess
{
    bool operator()(const ScriptValue& l, const ScriptValue& r) const { return ScriptValue::Less(l, r); }
};

} // namespace engine
