#pragma once
// The white toolbar strip across the top of the templates' windows; both
// template families carry it under the same names.

#include "platform/forms/Controls.h"
#include "platform/forms/Resource.h"

struct TToolBarStrip {
    orvex::forms::TPanel* Panel_ToolBar = nullptr;
    orvex::forms::TPanel* Panel_TopToolBar = nullptr;
    orvex::forms::TToolBar* ToolBar1 = nullptr;
    orvex::forms::TBevel* Bevel_Panel = nullptr;

    // Fills the members from the window's resource.
    void DeclareStrip(orvex::forms::TFormDeclaration& D)
    {
        ORVEX_MEMBER(D, Panel_ToolBar);
        ORVEX_MEMBER(D, Panel_TopToolBar);
        ORVEX_MEMBER(D, ToolBar1);
        ORVEX_MEMBER(D, Bevel_Panel);
    }
};
