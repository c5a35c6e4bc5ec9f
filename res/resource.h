// Identifiers shared by the resource script and the program's code.
#ifndef BRENNIK_RESOURCE_H
#define BRENNIK_RESOURCE_H

#define IDC_LAUNCH        1001
#define IDC_SPEED_UP      1002
#define IDC_SPEED_DOWN    1003
#define IDC_ZOOM_IN       1004
#define IDC_ZOOM_OUT      1005

#define IDC_APOGEE        1011
#define IDC_PERIGEE       1012
#define IDC_ALTITUDE      1013
#define IDC_PERIOD        1014
#define IDC_ORBITS        1015
#define IDC_VELOCITY      1016

#define IDR_MAINMENU      1030
#define IDM_EXIT          1031
#define IDM_ABOUT         1032
#define IDM_DOCUMENTATION 1033

#define IDT_ORBIT         1102

#define IDC_APPCURSOR     1201
#define IDI_APPICON       1202

// The About box's author line, which the version resource names as the copyright holder.
#define BRENNIK_AUTHOR_LINE "Written by the Brennik developers"

#endif
