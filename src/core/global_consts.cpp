/*
 * Each definition stores only family, size and weight through a constexpr constructor, so no
 * application object is needed until font() builds the QFont on first use.
 */
#include "core/global_consts.h"

const CQvLazyFont g_font_caption("times", 8, QFont::Bold);
const CQvLazyFont g_font_normal_2("times", 8, QFont::Normal);
const CQvLazyFont g_font_normal_3("times", 8, QFont::Normal);
const CQvLazyFont g_font_normal_4("times", 8, QFont::Normal);
const CQvLazyFont g_font_item("times", 8, QFont::Normal);
const CQvLazyFont g_font_normal_6("times", 8, QFont::Normal);
const CQvLazyFont g_font_spin("times", 8, QFont::Normal);
const CQvLazyFont g_font_normal_8("times", 8, QFont::Normal);
const CQvLazyFont g_font_bar("times", 8, QFont::Bold);
