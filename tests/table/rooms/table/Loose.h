#pragma once
// A header at the top of the table, outside every room: the room check refuses it.
