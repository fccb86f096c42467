#include "ZT_View/ZT_RootView.h"

ZT_RootView::ZT_RootView(ZT_ViewMan* viewMan, const ZT_Rect* bounds)
    : ZT_ViewControl(viewMan, bounds) {
    m_container = true;
    setName("root");
}
