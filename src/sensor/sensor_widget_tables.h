#ifndef QV_SENSOR_SENSOR_WIDGET_TABLES_H
#define QV_SENSOR_SENSOR_WIDGET_TABLES_H

#include <QList>
#include <QMap>
#include <QString>

// Type texts of the sensor layout editor's cards, as its type labels show
// them.
inline const QString g_sensor_type_slider_1d = QStringLiteral("Slider_1d");
inline const QString g_sensor_type_slider_2d = QStringLiteral("Slider_2d");
inline const QString g_sensor_type_slider_ring = QStringLiteral("Slider_ring");
inline const QString g_sensor_type_button = QStringLiteral("Button");
inline const QString g_sensor_type_in_ear = QStringLiteral("In Ear Detect");

// Type text to the widget type id of the slider configuration source.
inline const QMap<QString, qint32> g_sensor_widget_types = {{g_sensor_type_button, 1},
                                                            {g_sensor_type_slider_1d, 2},
                                                            {g_sensor_type_slider_2d, 3},
                                                            {g_sensor_type_slider_ring, 4},
                                                            {g_sensor_type_in_ear, 5}};

// Type text to the type index written into a slot's type field.
inline const QMap<QString, quint32> g_sensor_widget_orders = {{g_sensor_type_button, 0},
                                                              {g_sensor_type_slider_1d, 1},
                                                              {g_sensor_type_slider_2d, 2},
                                                              {g_sensor_type_slider_ring, 3}};

// Type text to the type bit written into a slot's type-bit field.
inline const QMap<QString, quint32> g_sensor_widget_flags = {{g_sensor_type_button, 1},
                                                             {g_sensor_type_slider_1d, 2},
                                                             {g_sensor_type_slider_2d, 4},
                                                             {g_sensor_type_slider_ring, 8}};

// Start values of the slot list (0 = free) and of the channel list
// (255 = free). A chip with more channels continues them with the same
// values.
inline const QList<quint8> g_sensor_slot_defaults = QList<quint8>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline const QList<quint8> g_sensor_channel_defaults =
    QList<quint8>{255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// Tile pictures of the editor, in the program's "Resource" folder.
inline const QString g_sensor_tile_linear_slider = QStringLiteral("./Resource/Linear slider.png");
inline const QString g_sensor_tile_twodim_slider = QStringLiteral("./Resource/Twodim slider.png");
inline const QString g_sensor_tile_ring_slider = QStringLiteral("./Resource/Ring slider.png");
inline const QString g_sensor_tile_button = QStringLiteral("./Resource/button.png");
inline const QString g_sensor_tile_in_ear = QStringLiteral("./Resource/In ear detect.png");

#endif
