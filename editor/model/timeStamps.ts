// The time stamps the editor writes, in local time: in proposed file names and in status texts.

const two = (n: number) => String(n).padStart(2, '0');

/** YYYYMMDD_HHMMSS, as in proposed file names. */
export function fileStamp(at: Date): string {
  const date = `${String(at.getFullYear()).padStart(4, '0')}${two(at.getMonth() + 1)}${two(at.getDate())}`;
  const time = `${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
  return `${date}_${time}`;
}

/** HH:MM:SS. */
export function clockTime(at: Date): string {
  return `${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`;
}

/** HH:MM. */
export function hoursMinutes(at: Date): string {
  return `${two(at.getHours())}:${two(at.getMinutes())}`;
}

/** HH:MM when `at` is on the same day as `now`, otherwise YYYY-MM-DD HH:MM. */
export function dayAndTime(at: Date, now: Date): string {
  const sameDay =
    at.getFullYear() === now.getFullYear() && at.getMonth() === now.getMonth() && at.getDate() === now.getDate();
  if (sameDay) return hoursMinutes(at);
  return `${String(at.getFullYear()).padStart(4, '0')}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${hoursMinutes(at)}`;
}
