// Compiled into the plug-in module itself: gives its edit controllers the editor view.
#include "jucedwrapperlib/src/JucedBaseView.h"

#include "wrapperlib/src/VST3/BaseController.h"

namespace {

Tessoly::WrapperLib::IBaseView* CreateEditorView(Tessoly::WrapperLib::BaseController& controller,
                                                 const Steinberg::ViewRect& rect, const std::string& layoutPath)
{
    return Tessoly::JucedWrapperLib::JucedBaseView::Create(&controller, rect, layoutPath);
}

const bool kRegistered = (Tessoly::WrapperLib::BaseController::SetViewFactory(&CreateEditorView), true);

} // namespace
