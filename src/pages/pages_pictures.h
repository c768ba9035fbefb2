#ifndef QV_PAGES_PAGES_PICTURES_H
#define QV_PAGES_PAGES_PICTURES_H

// Registers the pictures compiled into the pages library (the chart
// buttons' show and hide icons, Clear's reset icon, Start's start and stop
// pictures) with the resource system. The library is static: the pages
// call this before they load a picture. Calling it again does nothing.
void qv_init_pages_pictures();

#endif
