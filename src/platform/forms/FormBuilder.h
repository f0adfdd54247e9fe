#pragma once
// Makes a window from its merged resource: its settings, its components
// with their properties, events bound to the declared handlers, the focus
// order and the typed members. Raises EResourceError.

#include "platform/forms/Resource.h"
#include "platform/forms/ResourceTree.h"

namespace orvex::forms {

class TForm;

void BuildForm(TForm& Form, const TFormDeclaration& Declaration, TResourceTree Resource);

} // namespace orvex::forms
