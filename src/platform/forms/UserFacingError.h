#pragma once
// A mark for errors whose text is written for the user: what happened and
// what to do, in the user's words ("Nenhuma impressora está instalada...").
// An error class derives from it beside its exception base; the
// application's error window shows such a text as it is, instead of a
// message looked up for a technical text.

namespace orvex::forms {

class UserFacingError {
public:
    virtual ~UserFacingError() = default;
};

} // namespace orvex::forms
