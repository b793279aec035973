# bash completion for kolvar-cli

_kolvar_cli_pairs()
{
    kolvar-cli pairs --json 2>/dev/null | grep -o '"name":"[^"]*"' | sed 's/"name":"\(.*\)"/\1/'
}

_kolvar_cli()
{
    local cur prev words cword
    _init_completion || return
    local command="" sub=""
    local i
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}; elif [[ $command == pairs && -z $sub ]]; then sub=${words[i]}; fi ;;
        esac
    done

    case "$prev" in
        --mode) COMPREPLY=($(compgen -W "mirror update twoWay two-way" -- "$cur")); return ;;
        --schedule) COMPREPLY=($(compgen -W "never 15min hourly daily" -- "$cur")); return ;;
        --pair)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(_kolvar_cli_pairs)" -- "$cur"))
            return ;;
        --baseline) _filedir; return ;;
        --left|--right) _filedir -d; return ;;
        --exclude|--no-exclude|--name) return ;;
    esac

    local folder_options="--mode --exclude --no-default-excludes --baseline --no-trash --json --help"
    case "$command" in
        "") COMPREPLY=($(compgen -W "preview sync pairs daemon help --version --help" -- "$cur")) ;;
        preview) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "$folder_options" -- "$cur")) || _filedir -d ;;
        sync) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "$folder_options --pair -n --dry-run -y --yes" -- "$cur")) || _filedir -d ;;
        daemon) COMPREPLY=($(compgen -W "--json --help" -- "$cur")) ;;
        help) COMPREPLY=($(compgen -W "preview sync pairs daemon add set remove show" -- "$cur")) ;;
        pairs)
            case "$sub" in
                "") COMPREPLY=($(compgen -W "add set remove show --json --help" -- "$cur")) ;;
                add) [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--mode --exclude --watch --schedule --no-trash --json --help" -- "$cur")) || _filedir -d ;;
                set)
                    if [[ $cur == -* ]]; then
                        COMPREPLY=($(compgen -W "--name --left --right --mode --exclude --no-exclude --watch --no-watch --schedule --trash --no-trash --json --help" -- "$cur"))
                    else
                        local IFS=$'\n'; COMPREPLY=($(compgen -W "$(_kolvar_cli_pairs)" -- "$cur"))
                    fi ;;
                remove|show)
                    local IFS=$'\n'; COMPREPLY=($(compgen -W "$(_kolvar_cli_pairs)" -- "$cur")) ;;
            esac ;;
    esac
}
complete -F _kolvar_cli kolvar-cli
