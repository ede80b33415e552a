#pragma once
// The entries of the menu's localisation table that the menu reads, by number: each is a
// rectangle, a text, or both. A rectangle of a widget on a page is an offset from the page's
// top-left corner; the page buttons, the exit button, the title and the bottom bar are placed on
// the screen itself. Pages slide to the riders page's place.
#include <cstdint>

enum : uint32_t {
    ENTRY_PLAY_BUTTON = 0,    // page button in the bottom bar: place and caption
    ENTRY_REPLAYS_BUTTON = 1, // page button: place and caption
    ENTRY_USERS_BUTTON = 2,   // page button: place and caption
    ENTRY_RECORDS_BUTTON = 3, // page button: place and caption
    ENTRY_OPTIONS_BUTTON = 4, // page button: place and caption
    ENTRY_HELP_BUTTON = 5,    // page button: place and caption
    ENTRY_USERS_PAGE = 6,     // the riders page: size, the place every page slides to, title
    ENTRY_EXIT = 7,           // the exit button in the top bar; the help button stands left of it
    ENTRY_USER_SPIN_BOX = 8,  // the rider name choice: place and width
    ENTRY_KEYBOARD = 9,       // the keyboard's x in its panel, less 2
    ENTRY_PLAY_PAGE = 10,     // size, slide target and title of the play page
    ENTRY_OPTIONS_PAGE = 11,  // ... of the options page
    ENTRY_RECORDS_PAGE = 12,  // ... of the best times page
    ENTRY_HELP_PAGE = 13,     // ... of the help page
    ENTRY_REPLAYS_PAGE = 14,  // ... of the replays page

    ENTRY_PLAY_PACK_SPIN_BOX = 16,    // play page: the level pack choice (place and width)
    ENTRY_LEVEL_LIST = 17,            // play page: the level list
    ENTRY_RIDE_BUTTON = 18,           // play page: ride, place and caption
    ENTRY_REPLAY_LIST = 19,           // replays page: the list
    ENTRY_WATCH_BUTTON = 20,          // replays page: watch, place and caption
    ENTRY_DELETE_REPLAY_BUTTON = 21,  // replays page: delete, place and caption
    ENTRY_RECORDS_LEVEL_LIST = 22,    // best times page: the level list
    ENTRY_SHOW_RECORDS_BUTTON = 23,   // best times page: show times, place and caption
    ENTRY_RECORDS_PACK_SPIN_BOX = 24, // best times page: the level pack choice (place and width)
    ENTRY_NEW_USER_BUTTON = 25,       // riders page: new rider, place and caption
    ENTRY_SELECT_USER_BUTTON = 26,    // riders page: take the typed name, place and caption

    // The size of the save-replay, controls and result pages; the save-replay page's title.
    ENTRY_DIALOG_PAGE = 28,
    ENTRY_REPLAY_NAME_BOX = 29,    // save-replay page: the name box
    ENTRY_SAVE_BUTTON = 30,        // save-replay page: save, place and caption
    ENTRY_RETRY_BUTTON = 31,       // result pages: try again, place and caption
    ENTRY_SKY_CHECK = 33,          // options page: the sky switch
    ENTRY_SCENERY_CHECK = 34,      // options page: the scenery switch
    ENTRY_IMAGE_PACK_CAPTION = 35, // options page: the image pack caption
    ENTRY_IMAGE_PACK_SPIN_BOX = 36, // options page: the image pack choice, 20 below its rectangle
    ENTRY_RECORDS_TABLE_PAGE = 37, // the best times of one level: size, slide target and title
    ENTRY_VOLUME_SLIDER = 38,      // options page: the volume slider's place
    ENTRY_SKIP_BUTTON = 39,        // play page: skip level, place and caption
    ENTRY_RECORDS_TABLE = 40,      // the best times table
    ENTRY_RIDER_HEADING = 41,      // the table's first column heading
    ENTRY_TIME_HEADING = 42,       // the table's second column heading
    ENTRY_RESULT_SKIP_BUTTON = 43, // failed page: skip level, also the next button's place
    ENTRY_NEXT_BUTTON = 44,        // result pages: next level, place and caption
    ENTRY_SAVE_REPLAY_BUTTON = 45, // complete page: save replay, place by position only, and caption

    ENTRY_ONLINE_TITLE = 46,     // riders page: the online account's heading
    ENTRY_LOGIN_CAPTION = 47,    // riders page: the login name's caption
    ENTRY_PASSWORD_CAPTION = 48, // riders page: the password's caption
    ENTRY_LOGIN_BOX = 49,        // riders page: the login name box
    ENTRY_PASSWORD_BOX = 50,     // riders page: the password box
    ENTRY_REMEMBER_BUTTON = 51,  // riders page: remember the login, place and caption
    ENTRY_LOGIN_BUTTON = 52,     // riders page: log in, place and caption
    ENTRY_PRACTICE_CHECK = 53,   // options page: the practice switch
    ENTRY_VOLUME_CAPTION = 54,   // options page: the volume caption
    ENTRY_UPLOAD_BUTTON = 55,    // replays page: upload, place and caption
    ENTRY_LOGIN_REFUSED = 56,    // the text after a refused login

    ENTRY_CRASHED_TEXT = 57,       // failed page: after a crash
    ENTRY_FINISHED_TEXT = 58,      // complete page: after a finished run
    ENTRY_ABANDONED_TEXT = 59,     // failed page: after an abandoned run
    ENTRY_PRACTICE_DONE_TEXT = 62, // complete page: after a finished practice run

    ENTRY_THROTTLE_CAPTION = 63,   // controls page: the throttle key's caption
    ENTRY_BRAKE_CAPTION = 64,      // controls page: the brake key's caption
    ENTRY_LEAN_RIGHT_CAPTION = 65, // controls page: the lean right key's caption
    ENTRY_LEAN_LEFT_CAPTION = 66,  // controls page: the lean left key's caption
    ENTRY_TURN_CAPTION = 67,       // controls page: the turn around key's caption
    ENTRY_THROTTLE_KEY_BOX = 68,   // controls page: the throttle key box
    ENTRY_BRAKE_KEY_BOX = 69,      // controls page: the brake key box
    ENTRY_LEAN_RIGHT_KEY_BOX = 70, // controls page: the lean right key box
    ENTRY_LEAN_LEFT_KEY_BOX = 71,  // controls page: the lean left key box
    ENTRY_TURN_KEY_BOX = 72,       // controls page: the turn around key box
    ENTRY_CONTROLS_BUTTON = 73, // options page: controls, place and caption
    ENTRY_CONTROLS_TITLE = 74,  // controls page: its title
    ENTRY_GREETING = 75,        // the greeting before the rider's name in the top bar

    // The help button's message box: a title and a text for each page, and for no page.
    ENTRY_USERS_HELP_TITLE = 76, ENTRY_USERS_HELP = 77,
    ENTRY_PLAY_HELP_TITLE = 78, ENTRY_PLAY_HELP = 79,
    ENTRY_REPLAYS_HELP_TITLE = 80, ENTRY_REPLAYS_HELP = 81,
    ENTRY_OPTIONS_HELP_TITLE = 82, ENTRY_OPTIONS_HELP = 83,
    ENTRY_RECORDS_HELP_TITLE = 84, ENTRY_RECORDS_HELP = 85,
    ENTRY_CONTROLS_HELP_TITLE = 86, ENTRY_CONTROLS_HELP = 87,
    ENTRY_NO_PAGE_HELP_TITLE = 89, ENTRY_NO_PAGE_HELP = 90,
    ENTRY_HELP_PAGE_HELP_TITLE = 91, ENTRY_HELP_PAGE_HELP = 92,

    ENTRY_HELP_TEXT = 88,          // help page: the topic's text view
    ENTRY_FIRST_TOPIC_TEXT = 93,   // help page: the topics' texts, the last topic first ...
    ENTRY_LAST_TOPIC_TEXT = 98,    // ... to the first topic's
    ENTRY_TOPIC_SPIN_BOX = 99,     // help page: the topic choice
    ENTRY_FRAME_RATE_CHECK = 100,  // options page: the 30 frames a second switch
    ENTRY_FIRST_TOPIC_NAME = 101,  // help page: the topics' names, the first topic last ...
    ENTRY_LAST_TOPIC_NAME = 106,   // ... to the first topic's
    ENTRY_BACK_BUTTON = 107,       // save-replay page: back, place and caption
    ENTRY_TITLE = 112,             // the title on the background: place and text
    ENTRY_GAME_SOUND_CHECK = 115,  // options page: the game sounds switch
    ENTRY_MENU_SOUND_CHECK = 116,  // options page: the menu sounds switch
    ENTRY_PAUSE_CAPTION = 117,     // controls page: the pause key's caption
    ENTRY_PAUSE_KEY_BOX = 118,     // controls page: the pause key box
    ENTRY_LEVEL_CANNOT_START = 119, // failed page: when the level never started
    ENTRY_CANNOT_SKIP = 120,       // the message when a level may not be skipped
    ENTRY_BOTTOM_BAR = 121,        // the bottom bar on the screen: its height
    ENTRY_NO_ANSWER = 122,         // the line after a failed exchange: the service did not answer
    ENTRY_NOT_SAVED = 123,         // the title of the box that tells a failed save
    ENTRY_COULD_NOT_SAVE = 124,    // that box: the line between the file's name and the reason
    ENTRY_NAME_REFUSED = 125,      // the box that tells a typed name is refused
    ENTRY_NOT_READ = 126,          // the title of the box that tells a player file not read whole
    ENTRY_COULD_NOT_READ = 127,    // that box: the line after the file's name
    ENTRY_KEPT_IN = 128,           // that box: the line before the name of the copy kept
    ENTRY_SERVICE_ERROR = 129,     // the line after a failed exchange: the service's error, its status follows
    ENTRY_TOO_LONG = 130,          // the line after a failed exchange: name and password too long beside the host

    ENTRY_PASSWORD_NOT_KEPT = 131, // the title of the box that tells a password could not be sealed
    ENTRY_KEY_UNUSABLE = 132,      // that box: the lines before the key's path and the reason
    ENTRY_REPLAY_CANNOT_PLAY = 133, // failed page: when the replay could not be played
    ENTRY_COULD_NOT_DELETE = 134,   // the box that tells a refused delete: the line between the file's name and the reason

    ENTRY_PASSWORD_NOT_OPENED = 135, // the title of the box that tells a stored password not opened
    ENTRY_PASSWORD_UNOPENED = 136,   // that box, and a login or upload refused for it: the lines
                                     // before the key's path and the reason

    ENTRY_COUNT = 137, // the entries of a whole table
};

// One row of the controls page: the key box's entry, its caption's entry and the control slot
// (of the context's control keys and a profile's key codes) that the box sets.
struct ControlKeyRow {
    uint32_t boxEntry;
    uint32_t captionEntry;
    uint32_t slot;
};

// The controls page's rows from the top: the keys it changes.
inline constexpr ControlKeyRow CONTROL_KEY_ROWS[6] = {
    {ENTRY_THROTTLE_KEY_BOX, ENTRY_THROTTLE_CAPTION, 2},
    {ENTRY_BRAKE_KEY_BOX, ENTRY_BRAKE_CAPTION, 3},
    {ENTRY_LEAN_RIGHT_KEY_BOX, ENTRY_LEAN_RIGHT_CAPTION, 1},
    {ENTRY_LEAN_LEFT_KEY_BOX, ENTRY_LEAN_LEFT_CAPTION, 0},
    {ENTRY_TURN_KEY_BOX, ENTRY_TURN_CAPTION, 4},
    {ENTRY_PAUSE_KEY_BOX, ENTRY_PAUSE_CAPTION, 5},
};
