// Resource numbers of the executable.
#ifndef SAVO_VODARIZ_RESOURCE_H
#define SAVO_VODARIZ_RESOURCE_H

#define IDI_APP_ICON 101

#endif
