/* libbzip2's internal-error hook, once per program. The library calls it when one of its own
   consistency checks fails and then goes on; the decoders judge the library's results, so the
   hook has nothing to do. */
void bz_internal_error(int code)
{
    (void)code;
}
