#ifndef QV_PAGES_DSP_PANEL_ITEM_H
#define QV_PAGES_DSP_PANEL_ITEM_H

#include <QList>
#include <QString>

// One row of the DSP map page's test panel: a button ("btn") or a row of
// edits behind a label ("edit").
struct SQvDspPanelItem
{
    QString kind;  // "edit" or "btn"
    QString button_text;
    QString button_name;  // object name of the button
    QString edit_label;
    QString edit_name;  // object name of the edit(s)
    int edit_count = 0;
    bool read_only = false;
    QString address_key;  // "Code Addr", "Data Addr" or empty: the edit's first value
};

// The rows of the test panel, top to bottom.
extern const QList<SQvDspPanelItem> g_dsp_test_items;

#endif
