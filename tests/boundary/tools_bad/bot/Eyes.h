#pragma once
// A tool header of the fixture: its own files may include it.
