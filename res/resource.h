// Resource ids of VelkUpdate.rc, shared by the resource script and the code.
#pragma once

// Dialog and its controls.
#define IDD_VELKUPDATE_DIALOG           102
#define IDC_USERNAME                    1000
#define IDC_PASSWORD                    1001
#define IDC_USERNAME_LABEL              1002
#define IDC_PASSWORD_LABEL              1004
#define IDC_PROGRESS                    1006
#define IDC_PROGRESS_TEXT               1007
#define IDC_STATUS                      1009
#define IDC_VERSION                     1013

// Icons.
#define IDR_MAINFRAME                   128
#define IDI_UPDATE                      172

// Logo images (type "PNG"), of increasing size.
#define IDB_LOGO_400                    131
#define IDB_LOGO_500                    132
#define IDB_LOGO_600                    133
#define IDB_LOGO_700                    134
#define IDB_LOGO_800                    135
#define IDB_LOGO_900                    136
#define IDB_LOGO_1000                   137
#define IDB_LOGO_1500                   138
#define IDB_LOGO_2000                   139

// Strings.
#define IDS_DIALOG_TITLE                102
#define IDS_USERNAME_LABEL              103
#define IDS_PASSWORD_LABEL              104
#define IDS_UPDATE                      105
#define IDS_CANCEL                      106
#define IDS_DOWNLOAD_IN_PROGRESS        107
#define IDS_PROCESS_RUNNING             108
#define IDS_INSTALL_SUCCEEDED           109
#define IDS_NO_UPDATE_REQUIRED          110
#define IDS_UPDATE_FAILED               111
#define IDS_LAST_ERROR                  112
#define IDS_VERSION                     113
#define IDS_SERVER_ERROR                116
#define IDS_CHECKSUM_ERROR              117
#define IDS_CANNOT_REMOVE_FILE          119
#define IDS_CANNOT_CREATE_FILE          120
#define IDS_EXCEPTION                   121
#define IDS_UNKNOWN_ERROR               122
#define IDS_CANNOT_READ_FILE            123
#define IDS_RUNNING_WITH_ARGUMENTS      124
#define IDS_SOFTWARE_UP_TO_DATE         125
#define IDS_UPDATE_REQUIRED             126
#define IDS_MASKED_PASSWORD             127
#define IDS_STARTING_UPDATE_THREAD      128
#define IDS_CLOSED_BY_USER              129
#define IDS_EXECUTING_BATCH_FILE        130
#define IDS_UPDATE_COMPLETED_WITH_STATE 132
#define IDS_MEGABYTES                   136
#define IDS_KILOBYTES                   137
#define IDS_BYTES                       138
#define IDS_DOWNLOAD_PROGRESS           139
#define IDS_DOWNLOAD_ERROR              140
#define IDS_CONNECTION_ERROR            141
#define IDS_STATUS_CODE                 142
#define IDS_INVALID_CONFIG_FILE         143
#define IDS_OPEN_REGISTRY_ERROR         144
#define IDS_QUERY_REGISTRY_ERROR        145
#define IDS_EXTERNAL_SETUP_ERROR        146
#define IDS_RUNNING_AS_ADMINISTRATOR    147
#define IDS_RUNNING_AS_STANDARD_USER    148
#define IDS_RUNNING_ELEVATED            149
#define IDS_RUNNING_NOT_ELEVATED        150
#define IDS_ACTIVEX_COPY_ERROR          151
#define IDS_ACTIVEX_REGISTER_ERROR      152
#define IDS_EXECUTING_BATCH_ELEVATED    153
#define IDS_CLOSED_AUTOMATICALLY        154
#define IDS_INVALID_CONFIG_DATA         155
#define IDS_RESTARTING_APPLICATION      156
#define IDS_UPDATE_NOT_COMPLETED        157
#define IDS_EXTERNAL_SETUP_FAILED       158
#define IDS_FILE_UPDATE_ERROR           159
#define IDS_REGISTRY_UPDATE_ERROR       160
#define IDS_CLOSING_MAIN_WINDOW         162
#define IDS_GENERAL_ERROR               163
#define IDS_UPDATE_STEP                 164
#define IDS_CHECK_LINKS_ERROR           165
#define IDS_UPDATE_LINKS_ERROR          166
#define IDS_CHECK_ACTIVEX_ERROR         167
#define IDS_UPDATE_ACTIVEX_ERROR        168
#define IDS_ACTIVEX_NOT_COPIED          169
#define IDS_FILE_UP_TO_DATE             170
#define IDS_FILE_IGNORED                171
#define IDS_FILE_UPDATED                172
#define IDS_DOWNLOAD_FAILED             173
#define IDS_INSTALL                     174
#define IDS_CLOSE                       175
#define IDS_WRONG_START_FOLDER          176
#define IDS_CONFIRM_INSTALL_FOLDER      177
#define IDS_COMPLETING_INSTALLATION     178
#define IDS_BASIC_MODE_REMOVED          179
#define IDS_VALUE_CONTROL_CHARACTER     180
#define IDS_VALUE_OUTSIDE_CODE_PAGE     181
#define IDS_VALUE_EMPTY                 182
#define IDS_VALUE_BLANK                 183
#define IDS_VALUE_SWITCH                184
#define IDS_VALUE_AFTER_CREDENTIALS     185
#define IDS_REPORTS_LEFT_OUT            186
#define IDS_BATCH_NOT_STARTED           187
